#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Runs clang-tidy (.clang-tidy) over the sources of build/test, whose compile_commands.json it
# reads; any finding ends it non-zero. With no argument: the Qt-free layers and the simulator,
# which take seconds; --all adds the window, the tests and the benchmarks (minutes);
# file names check only those.
set -euo pipefail
cd "$(dirname "$0")/.."
db=build/test/compile_commands.json
[ -f "$db" ] || { echo "tidy: no $db; build the test preset first" >&2; exit 2; }
tidy=$(command -v clang-tidy-14 || command -v clang-tidy) || { echo "tidy: no clang-tidy" >&2; exit 2; }

mapfile -t all < <(jq -r '.[].file' "$db" | grep -v -e '/build/' -e '_autogen/' | sort -u)
if [ $# -eq 0 ]; then
  mapfile -t files < <(printf '%s\n' "${all[@]}" | grep -e '/src/' -e '/sim/' | grep -v '/src/shell/')
elif [ "$1" = --all ]; then
  files=("${all[@]}")
else
  files=("$@")
fi
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -n 4 "$tidy" -p build/test --quiet 2>/dev/null
echo "tidy: ${#files[@]} files clean"
