#!/usr/bin/env bash
# Cross-builds the Qt-free core and its Windows tests with MinGW-w64 and runs them under Wine,
# against the simulated instrument on a Linux pseudo-terminal that Wine offers as COM1 and COM12.
# Needs the Linux simulator of build/test (built here when missing; VOK_SIM names another one).
# Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=build/windows
sim=${VOK_SIM:-build/test/sim/vok8150-sim}
jobs=$(nproc)

export WINEPREFIX="$root/$build/wine"  # the toolchain's runner uses the same prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

say() { printf -- '-- %s\n' "$*"; }

# Every Wine program started with our output attached may leave Wine's services holding it open;
# all of them run with their output detached.
quiet() { "$@" </dev/null >/dev/null 2>&1; }

link="$root/$build/instrument-line"  # the simulator's pseudo-terminal
sim_pid=""
cleanup() {
  local status=$?
  set +e
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
  fi
  quiet wineserver -k
  rm -f "$link"
  exit $status
}
trap cleanup EXIT

say "cross build in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DVOK_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j "$jobs"

if [ ! -x "$sim" ]; then
  say "building the simulator"
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build build/test -j "$jobs" --target vok8150-sim
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "creating the Wine prefix (once)"
  mkdir -p "$WINEPREFIX"
  quiet wineboot -i
  quiet wineserver -w
fi

say "simulator on a pseudo-terminal"
rm -f "$link"
"$sim" --pty --link "$link" </dev/null >"$build/simulator.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  [ -e "$link" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "the simulator $sim stopped:" >&2
    cat "$build/simulator.log" >&2
    exit 1
  fi
  sleep 0.1
done
[ -e "$link" ] || { echo "the simulator made no line at $link" >&2; exit 1; }
pty=$(readlink -f "$link")

say "COM1 and COM12 -> $pty"
# A server left by an interrupted run would refuse to start a new one; end it first.
quiet wineserver -k || true
quiet wineserver -w || true
quiet wineserver -p
for com in COM1 COM12; do
  quiet wine reg add 'HKLM\Software\Wine\Ports' /v "$com" /t REG_SZ /d "$pty" /f
done
# The device links under dosdevices are made from these values when the server starts.
quiet wineserver -k
quiet wineserver -w
quiet wineserver -p
quiet wine reg query 'HKLM\Software\Wine\Ports'  # warm-up: Wine's services start detached
for com in com1 com12; do
  target=$(readlink "$WINEPREFIX/dosdevices/$com" || true)
  [ "$target" = "$pty" ] || { echo "$com leads to '$target', not $pty" >&2; exit 1; }
done

say "Windows tests under Wine"
ctest --test-dir "$build" --output-on-failure -j 2 --timeout 300
say "receive times measured under Wine"
grep -h '^\[ time' "$build/Testing/Temporary/LastTest.log" || true
