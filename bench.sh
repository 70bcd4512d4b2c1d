#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Builds the benchmarks (RelWithDebInfo, build/bench) and runs them: each comparison is measured
# side by side in one run and printed as a table of medians and ratios. Arguments go to
# vok8150-bench (--quick for fewer repeats, --only wire|roundtrip|idle|startup|timers|scan|batch|files|logpane|pollcpu|responsive|cancel|line|linepanel|report).
# A comparison that cannot run fails the script (exit status 1); a missed target does not.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build test
cmake --preset bench >/dev/null
cmake --build --preset bench --target vok8150-bench
exec build/bench/bench/vok8150-bench "$@"
