#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Installs what is missing, builds, and starts the configurator with the simulated instrument.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
cmake --preset run
cmake --build --preset run
exec build/run/src/shell/vok8150-config --demo "$@"
