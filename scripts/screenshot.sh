#!/usr/bin/env bash
# Takes docs/screenshot.png: the main window under Xvfb, connected to the demo instrument.
#
# The window is started with --demo (the demo instrument is the selected first port), then
# xdotool clicks "Подключить" and, once the configuration has been read, the window is grabbed.
# The button's place inside the window is CONNECT_AT (x,y from the window's top left corner);
# change it if the window's layout moves the button.
#
#   scripts/screenshot.sh [OUTPUT.png]     (default docs/screenshot.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
connect_at=${CONNECT_AT:-}
bin=build/run/src/shell/vok8150-config

need=()
for tool in Xvfb:xvfb xdotool:xdotool import:imagemagick xwininfo:x11-utils; do
    command -v "${tool%%:*}" >/dev/null || need+=("${tool##*:}")
done
if [ ${#need[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# The same build as ./run.sh.
scripts/install-deps.sh build
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOK_BUILD_TESTS=OFF >/dev/null
cmake --build build/run

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 "$bin" --demo >"$work/app.log" 2>&1 &
app=$!
pids=("$app" "${pids[@]}")

win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Конфигуратор ВОК-8150$' | head -n1) \
    || { cat "$work/app.log" >&2; echo "the main window did not appear" >&2; exit 1; }
sleep 1  # first paint

read -r wx wy < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
if [ -z "$connect_at" ]; then
    echo "CONNECT_AT is not set; the window is at $wx,$wy" >&2
    exit 1
fi
cx=$((wx + ${connect_at%,*}))
cy=$((wy + ${connect_at#*,}))

import -window "$win" "$work/before.png"
xdotool mousemove "$cx" "$cy" click 1
# Connecting and reading the configuration from the demo instrument takes about a second.
sleep 4
xdotool mousemove 0 0
sleep 0.5
import -window "$win" "$work/after.png"

if cmp -s "$work/before.png" "$work/after.png"; then
    echo "the window did not change after the click at $connect_at: wrong CONNECT_AT?" >&2
    exit 1
fi
mkdir -p "$(dirname "$out")"
cp "$work/after.png" "$out"
command -v optipng >/dev/null && optipng -quiet -o2 "$out"
echo "saved $out"
