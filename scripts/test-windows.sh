#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Cross-builds the Qt-free core and its Windows tests with MinGW-w64 and runs them under Wine,
# against the simulated instrument on a Linux pseudo-terminal that Wine offers as COM1 and COM12,
# and a second one on COM3 that is stopped when a test asks for it (the line that goes away), and
# a third serving TCP on the loopback for the tcp:// tests (VOK_SIM_TCP).
# Needs the Linux simulator of build/test (built here when missing; VOK_SIM names another one).
# Wine runs in the build's own prefix with a home and XDG folders of this run's own and its menu
# builder off: nothing is written into the user's folders. Arguments are passed on to ctest
# (-R WinePortIdentity runs those tests only). Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=build/windows
sim=${VOK_SIM:-build/test/sim/vok8150-sim}
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))  # a shared machine: at most 4

export WINEPREFIX="$root/$build/wine"  # the toolchain's runner uses the same prefix
. "$root/scripts/wine-test-common.sh"

link="$root/$build/instrument-line"  # the simulator's pseudo-terminal
doomed_link="$root/$build/doomed-line"  # the second simulator's, stopped on request
stop_request="$root/$build/doomed-stop"
sim_pid=""
doomed_pid=""
watcher_pid=""
tcp_pid=""
# shellcheck disable=SC2086  # the PIDs unquoted: an empty one is none
cleanup() {
  end_wine_test $? $watcher_pid $doomed_pid $sim_pid $tcp_pid -- "$link" "$doomed_link" "$stop_request" \
    "$stop_request.done"
}
trap cleanup EXIT

say "cross build in $build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

if [ ! -x "$sim" ]; then
  say "building the simulator"
  cmake --preset test >/dev/null
  cmake --build --preset test -j "$jobs" --target vok8150-sim
fi

use_private_home
make_wine_prefix

# start_simulator LINK LOG: starts a simulator on a new pseudo-terminal and waits for its link;
# the pid is left in $started.
start_simulator() {
  rm -f "$1"
  "$sim" --pty --link "$1" </dev/null >"$2" 2>&1 &
  started=$!
  for _ in $(seq 100); do
    [ -e "$1" ] && return 0
    if ! kill -0 "$started" 2>/dev/null; then
      echo "the simulator $sim stopped:" >&2
      cat "$2" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "the simulator made no line at $1" >&2
  exit 1
}

say "simulators on pseudo-terminals"
start_simulator "$link" "$build/simulator.log"
sim_pid=$started
start_simulator "$doomed_link" "$build/doomed-simulator.log"
doomed_pid=$started
pty=$(readlink -f "$link")
doomed_pty=$(readlink -f "$doomed_link")

# The line that goes away: a test writes the request file, this stops the simulator behind COM3
# and answers with a second file.
rm -f "$stop_request" "$stop_request.done"
(
  while [ ! -e "$stop_request" ]; do sleep 0.05; done
  kill "$doomed_pid"
  # Gone, or a zombie (this subshell cannot reap it): either way its line is closed.
  while state=$(awk '{print $3}' "/proc/$doomed_pid/stat" 2>/dev/null) && [ "$state" != Z ]; do
    sleep 0.05
  done
  touch "$stop_request.done"
) </dev/null >/dev/null 2>&1 &
watcher_pid=$!
export VOK_DOOMED_STOP="Z:$stop_request"

say "simulator serving TCP on the loopback"
"$sim" --tcp 0 </dev/null >"$build/tcp-simulator.log" 2>&1 &
tcp_pid=$!
for _ in $(seq 100); do grep -q ' serving tcp://' "$build/tcp-simulator.log" && break; sleep 0.1; done
VOK_SIM_TCP=$(sed -n 's/.* serving \(tcp:\/\/[^ ]*\)$/\1/p' "$build/tcp-simulator.log")
[ -n "$VOK_SIM_TCP" ] || { echo "the simulator serves no TCP port:" >&2; cat "$build/tcp-simulator.log" >&2; exit 1; }
export VOK_SIM_TCP
say "tcp:// tests -> $VOK_SIM_TCP"

say "COM1 and COM12 -> $pty, COM3 -> $doomed_pty"
map_wine_ports "COM1=$pty" "COM12=$pty" "COM3=$doomed_pty" ||
  { echo "COM1, COM12 and COM3 are not mapped to the simulators" >&2; exit 1; }

say "Windows tests under Wine"
ctest --test-dir "$build" --output-on-failure -j 2 --timeout 300 "$@"
say "programs Wine did not start and that were started once more (cmake/wine-run.sh)"
grep -h '^wine-run:' "$build/Testing/Temporary/LastTest.log" || echo "none"
say "receive times measured under Wine"
grep -h '^\[ time' "$build/Testing/Temporary/LastTest.log" || true
# The console's text: Wine gives a program started on a terminal a console of its own, here under
# an English locale (ANSI code page 1252, OEM 437), where no Cyrillic letter has a byte of its own.
say "the console's Russian text under an English code page"
typescript="$root/$build/console-typescript"
LC_ALL=C.UTF-8 script -qefc "wine '$root/$build/tests/windows/test_windows.exe' --gtest_filter='ConsoleText.*'" \
  "$typescript" </dev/null >/dev/null 2>&1 ||
  { echo "the console tests failed on a terminal:" >&2; terminal_text "$typescript" >&2; exit 1; }
terminal_text "$typescript" | grep -F 'ConsoleText.AConsoleGetsUnicodeWhateverItsCodePage (' ||
  { echo "the console test did not run on the terminal" >&2; exit 1; }
terminal_text "$typescript" | grep -xF 'vok8150-config: прибор не отвечает на COM1 (адрес 1, 19200 бит/с)' ||
  { echo "the terminal shows no Russian line:" >&2; terminal_text "$typescript" >&2; exit 1; }
left=$(wine_left_outside)
[ -z "$left" ] || { echo "Wine left desktop files behind:" >&2; echo "$left" >&2; exit 1; }
