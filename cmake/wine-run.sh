#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Runs a program of the Windows cross build under Wine, quietly, in a given Wine prefix:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The Wine server is started here, detached from our output, when none runs for the prefix:
# started by wine itself it would inherit the caller's pipes and keep ctest waiting for their end.
set -e
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all
# No prompts to install Mono or Gecko when the prefix is created on first use.
export WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -p30 </dev/null >/dev/null 2>&1 || true
exec wine "$@"
