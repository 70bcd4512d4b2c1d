#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Runs a program of the Windows cross build under Wine, quietly, in a given Wine prefix:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The Wine server is started here, detached from our output, when none runs for the prefix:
# started by wine itself it would inherit the caller's pipes and keep ctest waiting for their end.
#
# On a loaded machine Wine now and then fails to start a program at all: it ends at once with a
# non-zero status before the program wrote a line. Such a run is started once more, and the
# line "wine-run: ... started once more" says so in the test's output; a program that did write
# something and failed, or that fails to start twice, fails as it is.
set -e
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all
# No prompts to install Mono or Gecko when the prefix is created on first use, and no menu builder
# (menu entries, icons and file associations for the desktop).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine and the programs write into the home and XDG folders: those of the calling script's run
# (scripts/wine-test-common.sh), else a folder beside the prefix, never the user's own.
if [ -z "${VOK_WINE_HOME:-}" ]; then
  VOK_WINE_HOME="$WINEPREFIX-home"
  mkdir -p "$VOK_WINE_HOME"
  export HOME="$VOK_WINE_HOME" XDG_CONFIG_HOME="$VOK_WINE_HOME/.config" XDG_DATA_HOME="$VOK_WINE_HOME/.local/share"
  export XDG_CACHE_HOME="$VOK_WINE_HOME/.cache" XDG_STATE_HOME="$VOK_WINE_HOME/.local/state"
fi

out=$(mktemp)
trap 'rm -f "$out" "$out.status"' EXIT

# run: the program with its standard output passed on as it comes and kept in $out; its status.
run() {
  wineserver -p30 </dev/null >/dev/null 2>&1 || true
  { code=0; wine "$@" || code=$?; echo "$code" >"$out.status"; } | tee "$out"
  return "$(cat "$out.status" 2>/dev/null || echo 1)"
}

status=0
run "$@" || status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ]; then
  echo "wine-run: $1 ended with status $status before writing anything: Wine did not start it;" \
       "started once more" >&2
  status=0
  run "$@" || status=$?
fi
exit "$status"
