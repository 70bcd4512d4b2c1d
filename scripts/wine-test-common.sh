# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers
# shellcheck shell=bash

# Sourced by the Wine test scripts once they have exported WINEPREFIX: Wine kept quiet, the helpers
# they share, and the mapping of Wine's COM ports (wine-ports.sh).
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no prompts for Mono or Gecko

say() { printf -- '-- %s\n' "$*"; }

# Every Wine program started with our output attached may leave Wine's services holding it open;
# all of them run with their output detached.
quiet() { "$@" </dev/null >/dev/null 2>&1; }

# shellcheck source=scripts/wine-ports.sh
. "$(dirname "${BASH_SOURCE[0]}")/wine-ports.sh"

# end_wine_test STATUS PID... -- FILE...: the end of a Wine test script, from its EXIT trap: the
# processes it started are ended (an empty PID is none), then Wine's server; its files are
# removed and it exits with STATUS.
end_wine_test() {
  local status=$1
  shift
  set +e
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    shift
  done
  [ $# -gt 0 ] && shift
  quiet wineserver -k
  rm -f "$@"
  exit "$status"
}
