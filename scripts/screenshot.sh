#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Takes docs/screenshot.png: the main window under Xvfb, connected to the demo instrument.
#
# The configurator runs with --demo, so the selected first port is the demo instrument. The
# button "Подключить" is found through the accessibility bus (AT-SPI), which gives its place on
# the screen whatever the layout, and xdotool clicks it like a user. The window is grabbed once the
# button reads "Отключить" and the read of the configuration has filled its progress bar, on a
# settings page that shows what was read.
#
#   scripts/screenshot.sh [OUTPUT.png]     (default docs/screenshot.png)
#
# It builds build/run as ./run.sh does; VOK_CONFIG_BIN=path/to/vok8150-config takes another build.
# SCREENSHOT_PAGE names the page shown once connected ("Уставки" unless set).
# SCREENSHOT_SCREEN=WxH sets the screen's size (1280x1024 unless set); with a size given, Openbox
# frames the window and the picture is of the whole screen, so that it shows how the window fits:
#
#   SCREENSHOT_SCREEN=1024x600 scripts/screenshot.sh docs/screenshot-1024x600.png
# SCREENSHOT_MEASURE=N then presses "Пуск" and waits N seconds of measuring (for the page "Измерение"
# with its trend); SCREENSHOT_SPAN picks the trend's span first ("1 мин", "60 мин").
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

if [ "${1:-}" != --inside-session ]; then
    out=$(realpath -m -- "${1:-docs/screenshot.png}")
    need=()
    for entry in Xvfb:xvfb xdotool:xdotool import:imagemagick dbus-run-session:dbus-daemon \
                 dbus-send:dbus-bin /usr/libexec/at-spi-bus-launcher:at-spi2-core openbox:openbox; do
        command -v "${entry%%:*}" >/dev/null || need+=("${entry##*:}")
    done
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || need+=(python3-pyatspi gir1.2-atspi-2.0)
    if [ ${#need[@]} -gt 0 ]; then
        sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
    fi

    if [ -z "${VOK_CONFIG_BIN:-}" ]; then
        # The same build as ./run.sh.
        scripts/install-deps.sh build
        cmake --preset run >/dev/null
        cmake --build --preset run
        VOK_CONFIG_BIN=$PWD/build/run/src/shell/vok8150-config
    fi
    bin=$(realpath -- "$VOK_CONFIG_BIN")

    # A private session bus for the accessibility bus; the rest runs inside it.
    exec dbus-run-session -- "$self" --inside-session "$out" "$bin" 2> >(grep -v 'fd limit' >&2)
fi
out=$2
bin=$3
page=${SCREENSHOT_PAGE:-Уставки}
screen=${SCREENSHOT_SCREEN:-1280x1024}
measure=${SCREENSHOT_MEASURE:-0}
span=${SCREENSHOT_SPAN:-}

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
if [ -n "${SCREENSHOT_SCREEN:-}" ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    pids=($! "${pids[@]}")
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
fi

# The accessibility bus must be up before the program starts, or Qt does not join it; asking
# for its address starts it (D-Bus activation of at-spi-bus-launcher).
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 || { echo "the accessibility bus did not start" >&2; exit 1; }
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LC_ALL=C.UTF-8 "$bin" --demo \
    >"$work/app.log" 2>&1 &
pids=($! "${pids[@]}")

win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Конфигуратор ВОК-8150' | head -n1) \
    || { cat "$work/app.log" >&2; echo "the main window did not appear" >&2; exit 1; }

cat >"$work/connect.py" <<'PY'
import subprocess
import sys
import time

import pyatspi


def find(node, test, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if test(node):
            return node
        for i in range(node.childCount):
            hit = find(node.getChildAtIndex(i), test, depth + 1)
            if hit is not None:
                return hit
    except Exception:  # a node that went away while we looked
        pass
    return None


def wait_for(test, seconds):
    desktop = pyatspi.Registry.getDesktop(0)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for i in range(desktop.childCount):
            hit = find(desktop.getChildAtIndex(i), test)
            if hit is not None:
                return hit
        time.sleep(0.2)
    return None


def named(name):
    return lambda node: node.name == name


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


button = wait_for(lambda n: n.name == "Подключить" and showing(n), 30)
if button is None:
    sys.exit('no button "Подключить" on the screen')
box = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                "click", "1"], check=True)
if wait_for(named("Отключить"), 30) is None:
    sys.exit('the button did not turn into "Отключить": not connected')


def read_done(node):
    if node.getRole() != pyatspi.ROLE_PROGRESS_BAR or not showing(node):
        return False
    value = node.queryValue()
    return value.currentValue >= value.maximumValue > 0


if wait_for(read_done, 30) is None:
    sys.exit("the configuration read did not finish")

# Show a settings page filled from the instrument (and keep the password field out of the picture).
page = sys.argv[1]
tab = wait_for(lambda n: n.name == page and n.getRole() == pyatspi.ROLE_PAGE_TAB, 10)
if tab is None:
    sys.exit(f'no page "{page}"')
box = tab.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                "click", "1", "mousemove", "0", "0"], check=True)


def click(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                    "click", "1"], check=True)


measure, span = int(sys.argv[2]), sys.argv[3]
if span:
    spans = ["1 мин", "10 мин", "60 мин"]
    box = wait_for(lambda n: n.getRole() == pyatspi.ROLE_COMBO_BOX and n.name in spans and showing(n), 10)
    if box is None:
        sys.exit("no span list on the page")
    click(box)
    steps = spans.index(span) - spans.index(box.name)
    keys = ["Down" if steps > 0 else "Up"] * abs(steps) + ["Return"]
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", *keys], check=True)
if measure > 0:
    start = wait_for(lambda n: n.name == "Пуск" and showing(n), 10)
    if start is None:
        sys.exit('no button "Пуск" on the page')
    click(start)
    subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
    time.sleep(measure)
PY
/usr/bin/python3 "$work/connect.py" "$page" "$measure" "$span" || { cat "$work/app.log" >&2; exit 1; }
sleep 1  # let the last repaint land

if [ -n "${SCREENSHOT_SCREEN:-}" ]; then
    import -window root "$work/shot.png"
else
    import -window "$win" "$work/shot.png"
fi
mkdir -p "$(dirname "$out")"
cp "$work/shot.png" "$out"
if command -v optipng >/dev/null; then optipng -quiet -o2 "$out"; fi
echo "saved $out"
