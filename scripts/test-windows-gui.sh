#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# The Windows program under Wine with Xvfb: builds it (scripts/build-windows.sh), then
#   - the exe shows its window with the exact caption; --version prints the version;
#   - with the simulated instrument on a pseudo-terminal that Wine offers as COM1 and COM12, a
#     probe build of the same program (tests/windows/window_probe.cpp) lists the ports, connects
#     when "Подключить" is clicked, reads the configuration and shows it; a port typed with --port
#     opens that device; the hot keys registered with RegisterHotKey act;
#   - the batch's Russian text under an English code page (1252 and 437), on a console and redirected
#     to a file;
#   - the commissioning report (--load FILE --report X.pdf): its fonts embedded (pdffonts), its
#     Russian captions in its text (pdftotext); under the English code page a Cyrillic file name
#     and a Cyrillic --operator and --tag reach the PDF (the command line read as Unicode);
#   - with --demo the probe lists "COM1 (демо-прибор)" first, beside the system's COM1: each connects
#     to its own instrument; the demo instrument on its line inside the program is read and written;
#   - the Windows simulator vok8150-sim.exe answers the Linux configurator's --save over TCP, and
#     the Windows configurator's --save over a COM port (COM5 and COM6, the two ends of a socat pair
#     of pseudo-terminals); the installer puts it beside the configurator;
#   - prints the time to the first shown window, beside the Linux program's under the same Xvfb
#     (build/test, when built).
# Clicks and keys go through the X server (xdotool), as an operator's would. Wine runs in the build's
# own prefix with a home and XDG folders of this run's own and its menu builder off: the installer's
# menu entries and icons never reach the user's desktop folders, which the end checks.
# Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ -z "${VOK_GUI_TEST_XVFB:-}" ]; then
  exec env VOK_GUI_TEST_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

build=${VOK_WINDOWS_BUILD:-build/windows-gui}
sim=${VOK_SIM:-build/test/sim/vok8150-sim}
linux_program=build/test/src/shell/vok8150-config
caption="Конфигуратор ВОК-8150"

export WINEPREFIX="$root/$build/wine"
. "$root/scripts/wine-test-common.sh"
fail() {
  echo "test-windows-gui: FAILED: $*" >&2
  [ -s "$probe_dir/last" ] && { echo "last look at the window:" >&2; grep -v '^line' "$probe_dir/last" | head -80 >&2; }
  exit 1
}

probe_dir="$root/$build/probe"
link="$root/$build/instrument-line"
sim_com_link="$root/$build/sim-com-line" config_com_link="$root/$build/config-com-line"  # the socat pair
real_link="$root/$build/real-instrument-line"  # the instrument beside the demo
sim_pid="" program_pid="" socat_pid="" win_sim_pid="" real_sim_pid=""
# shellcheck disable=SC2086  # the PIDs unquoted: an empty one is none
cleanup() {
  end_wine_test $? $program_pid $win_sim_pid $sim_pid $real_sim_pid $socat_pid -- "$link" "$sim_com_link" \
    "$config_com_link" "$real_link"
}
trap cleanup EXIT

say "building the Windows program"
dist=$(scripts/build-windows.sh)
cmake --build "$build" -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))" --target vok8150-config-probe >/dev/null
probe_exe="$root/$build/tests/windows/vok8150-config-probe.exe"
for file in "$dist/vok8150-config.exe" "$dist/vok8150-config-setup.exe" "$probe_exe"; do
  [ -f "$file" ] || fail "$file was not built"
done

if [ ! -x "$sim" ]; then
  say "building the simulator"
  cmake --preset test >/dev/null
  cmake --build --preset test -j 4 --target vok8150-sim >/dev/null
fi

use_private_home
make_wine_prefix

say "simulator on a pseudo-terminal"
rm -f "$link"
"$sim" --pty --link "$link" </dev/null >"$build/simulator.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.1; done
[ -e "$link" ] || fail "the simulator made no line at $link"
pty=$(readlink -f "$link")

# Two pseudo-terminals joined back to back: the Windows simulator serves one end as COM5, the
# Windows configurator opens the other as COM6, as with a null-modem cable between two ports.
rm -f "$sim_com_link" "$config_com_link"
socat pty,raw,echo=0,link="$sim_com_link" pty,raw,echo=0,link="$config_com_link" </dev/null >"$build/socat.log" 2>&1 &
socat_pid=$!
for _ in $(seq 100); do [ -e "$sim_com_link" ] && [ -e "$config_com_link" ] && break; sleep 0.1; done
[ -e "$sim_com_link" ] && [ -e "$config_com_link" ] || fail "socat made no pair of lines: $(cat "$build/socat.log")"
sim_com=$(readlink -f "$sim_com_link") config_com=$(readlink -f "$config_com_link")

say "COM1 and COM12 -> $pty, COM5 -> $sim_com, COM6 -> $config_com"
map_wine_ports "COM1=$pty" "COM12=$pty" "COM5=$sim_com" "COM6=$config_com" ||
  fail "COM1, COM12, COM5 and COM6 are not mapped"

# window_id PATTERN SECONDS: the first window whose name matches, once it is shown. Looked for
# every 20 ms (xdotool's own --sync looks only every half second).
window_id() {
  local deadline=$(( $(date +%s) + $2 )) id
  while [ "$(date +%s)" -lt "$deadline" ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.02
  done
  return 1
}
now_ms() { date +%s%3N; }
# until_no_window PATTERN: waits until no shown window matches (a program just ended).
until_no_window() {
  for _ in $(seq 500); do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
    sleep 0.02
  done
  fail "a window \"$1\" stays after its program ended"
}

# start_program: runs a program in the background, detached from our output; its pid in $program_pid.
start_program() {
  "$@" </dev/null >>"$build/program.log" 2>&1 &
  program_pid=$!
}
stop_program() {
  [ -n "$program_pid" ] || return 0
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

say "the exe shows its window with its caption"
: >"$build/program.log"
times=()
for run in 1 2 3; do
  start=$(now_ms)
  start_program wine "$dist/vok8150-config.exe"
  id=$(window_id "^$caption\$" 60) || true
  [ -n "$id" ] || fail "no window named \"$caption\" within 60 s"
  times+=($(( $(now_ms) - start )))
  [ "$(xdotool getwindowname "$id")" = "$caption" ] || fail "the caption is \"$(xdotool getwindowname "$id")\""
  stop_program
  until_no_window "^$caption\$"
done
say "start-up to the first shown window under Wine: ${times[*]} ms (three runs)"
if [ -x "$linux_program" ]; then
  linux_times=()
  for run in 1 2 3; do
    start=$(now_ms)
    start_program "$linux_program"
    id=$(window_id "^$caption\$" 60) || true
    [ -n "$id" ] && linux_times+=($(( $(now_ms) - start )))
    stop_program
    until_no_window "^$caption\$"
  done
  say "start-up of the Linux program ($linux_program) under the same Xvfb: ${linux_times[*]} ms"
fi

say "--version"
start=$(now_ms)
version=$(wine "$dist/vok8150-config.exe" --version </dev/null 2>/dev/null | tr -d '\r')
say "--version under Wine, start to end, no window: $(( $(now_ms) - start )) ms"
[ "$version" = "vok8150-config v.1.14.0000" ] || fail "--version printed \"$version\""

# The batch's text where no Cyrillic letter has a byte in the code page (ANSI 1252, OEM 437): on a
# console (Wine gives one to a program started on a terminal, here a wide one) as the operator
# reads it, and redirected to a file as UTF-8.
say "the batch's Russian text under an English code page"
english() { LC_ALL=C.UTF-8 LANG=C.UTF-8 "$@"; }
on_terminal() {  # on_terminal TYPESCRIPT COMMAND: what the terminal showed, as plain lines
  english script -qefc "stty cols 200; $2" "$1" </dev/null >/dev/null 2>&1 || true
  terminal_text "$1" | sed '1d;$d' | sed '/^$/d'
}
usage_line="vok8150-config: неизвестный параметр --no-such-option (справка: vok8150-config --help)"
status=0
english wine "$dist/vok8150-config.exe" --no-such-option </dev/null >/dev/null 2>"$build/usage-error.txt" || status=$?
[ "$status" = 64 ] || fail "an unknown option ended with status $status, not 64"
[ "$(tr -d '\r' <"$build/usage-error.txt")" = "$usage_line" ] ||
  fail "redirected, the usage error reads \"$(cat -v "$build/usage-error.txt")\""
shown=$(on_terminal "$build/usage-error.typescript" "wine '$dist/vok8150-config.exe' --no-such-option")
[ "$shown" = "$usage_line" ] || fail "on the console, the usage error reads \"$shown\""
console_saved="$build/console-saved.json"
rm -f "$console_saved"
english wine "$dist/vok8150-config.exe" --port COM1 --save "Z:$root/$console_saved" </dev/null >/dev/null 2>&1 ||
  fail "--save on COM1 failed"
english wine "$dist/vok8150-config.exe" --port COM1 --compare "Z:$root/$console_saved" </dev/null \
  >"$build/compare.txt" 2>&1 || fail "--compare on COM1 failed: $(cat -v "$build/compare.txt")"
[ "$(tr -d '\r' <"$build/compare.txt")" = "Конфигурации совпадают" ] ||
  fail "redirected, --compare printed \"$(cat -v "$build/compare.txt")\""
shown=$(on_terminal "$build/compare.typescript" "wine '$dist/vok8150-config.exe' --port COM1 --compare 'Z:$root/$console_saved'")
[ "$shown" = "Конфигурации совпадают" ] || fail "on the console, --compare printed \"$shown\""
say "   console and file: $usage_line / Конфигурации совпадают"

# The report of the Windows program, without a display of its own and without the instrument:
# every font embedded (the Cyrillic shows on any reader), the Russian captions in its text.
# pdf_fonts_embedded PDF: each font's "emb" column (fifth from the end) says "yes".
pdf_fonts_embedded() {
  pdffonts "$1" >"$1.fonts" 2>&1 || return 1
  [ "$(sed '1,2d' "$1.fonts" | wc -l)" -gt 0 ] || return 1
  sed '1,2d' "$1.fonts" | awk '$(NF-4) != "yes" { bad = 1 } END { exit bad }'
}
pdf_text() { pdftotext -layout "$1" - | sed 's/[[:space:]]\+/ /g; s/^ //'; }
report_dir="$root/$build/report"
rm -rf "$report_dir"
mkdir -p "$report_dir"
say "the report: --load FILE --report X.pdf"
english wine "$dist/vok8150-config.exe" --load "Z:$root/$console_saved" --report "Z:$report_dir/report.pdf" \
  </dev/null >"$build/report.txt" 2>&1 || fail "--report failed: $(tr -d '\r' <"$build/report.txt")"
[ -s "$report_dir/report.pdf" ] || fail "--report wrote no $report_dir/report.pdf"
pdf_fonts_embedded "$report_dir/report.pdf" || fail "the report's fonts are not all embedded: $(cat "$report_dir/report.pdf.fonts")"
pdf_text "$report_dir/report.pdf" >"$report_dir/report.txt"
for line in "Протокол конфигурации прибора ВОК-8150" "Страница «Режим»" "Тип датчика Термопара ХА (K) (HA)" \
  "ПУ 1: уставка 250.0 °C" "Страница «Выход»"; do
  grep -qxF "$line" "$report_dir/report.txt" || grep -qF "$line " "$report_dir/report.txt" ||
    fail "the report's text lacks \"$line\""
done
say "   fonts: $(sed '1,2d' "$report_dir/report.pdf.fonts" | awk '{ print $1 }' | tr '\n' ' ')"

# Names the ANSI code page (1252) has no letters for: read from the wide command line, a
# Cyrillic file name opens and a Cyrillic operator's name reaches the PDF; from argv they would
# arrive as "?".
say "the command line in Cyrillic under an English code page: file name, --operator, --tag"
cyrillic="$report_dir/Котельная ТЕ-101.vokcfg.json"
cp "$root/$console_saved" "$cyrillic"
english wine "$dist/vok8150-config.exe" --load "Z:$cyrillic" --report "Z:$report_dir/отчёт ТЕ-101.pdf" \
  --operator "Иванов И. И." --tag "ТЕ-101" </dev/null >"$build/report-cyrillic.txt" 2>&1 ||
  fail "--report of $cyrillic failed: $(tr -d '\r' <"$build/report-cyrillic.txt")"
grep -qF "Отчёт сохранён в файл" "$build/report-cyrillic.txt" ||
  fail "--report said \"$(tr -d '\r' <"$build/report-cyrillic.txt")\""
[ -s "$report_dir/отчёт ТЕ-101.pdf" ] || fail "no report under its Cyrillic name: $(ls "$report_dir")"
pdf_text "$report_dir/отчёт ТЕ-101.pdf" >"$report_dir/report-cyrillic.txt"
for line in "Оператор Иванов И. И." "Позиция (тег) ТЕ-101" \
  "Источник Конфигурация открыта из файла Котельная ТЕ-101.vokcfg.json"; do
  grep -qxF "$line" "$report_dir/report-cyrillic.txt" || fail "the report's text lacks \"$line\""
done

# The probe: a command in, the window's state out (see window_probe.cpp).
ask() {
  rm -f "$probe_dir/reply"
  printf '%s\n' "$1" >"$probe_dir/request.part"
  mv "$probe_dir/request.part" "$probe_dir/request"
  for _ in $(seq 600); do
    if [ -f "$probe_dir/reply" ]; then
      cp "$probe_dir/reply" "$probe_dir/last"
      return 0
    fi
    sleep 0.1
  done
  fail "the probe gave no answer to \"$1\""
}
# field NAME N: field N of control NAME in the last look (2 name, 3 class, 4 shown, 5 own,
# 6 enabled, 7 x, 8 y, 9 text, 10 down or open).
field() { awk -F'\t' -v name="$1" -v n="$2" '$1 == "control" && $2 == name { print $n; exit }' "$probe_dir/last"; }
items() { awk -F'\t' -v name="$1" '$1 == "item" && $2 == name { print $3 }' "$probe_dir/last"; }
log_lines() { awk -F'\t' '$1 == "line" && $2 == "InforF" { print $3 }' "$probe_dir/last"; }
# until_shown DESCRIPTION TEST...: looks again until the test holds (at most a minute).
until_shown() {
  local what=$1
  shift
  for _ in $(seq 200); do
    ask dump
    "$@" && return 0
    sleep 0.3
  done
  fail "$what"
}
has_text() { [ "$(field "$1" 9)" = "$2" ]; }
is_own_shown() { [ "$(field "$1" 5)" = 1 ]; }
list_open() { [ "$(field "$1" 10)" = 1 ]; }
logged() { log_lines | grep -qxF "$1"; }
# count_logged LINE: how many times the log pane holds the line.
count_logged() { log_lines | grep -cxF "$1" || true; }
click() {
  local x y
  x=$(field "$1" 7) y=$(field "$1" 8)
  [ -n "$x" ] || fail "no control $1 to click"
  xdotool mousemove --sync "$x" "$y" click 1
}
expect() { [ "$(field "$1" 9)" = "$2" ] || fail "$1 shows \"$(field "$1" 9)\", not \"$2\""; }

say "the probe build: ports, connect, read, show"
rm -rf "$probe_dir"
mkdir -p "$probe_dir"
export VOK_PROBE_DIR="Z:$probe_dir"
# The connection kept by an earlier run (the prefix is kept) must not choose the port here.
wine reg delete 'HKCU\Software\vok8150' /f >/dev/null 2>&1 || true
start_program wine "$probe_exe" --port '\\.\COM12' --port nul
until_shown "the window never came up" has_text ConnectCom "Подключить"
title=$(awk -F'\t' -v c="$caption" '$1 == "window" && $2 == c { print $2; exit }' "$probe_dir/last")
[ "$title" = "$caption" ] || fail "the main window's title is \"$title\""

mapfile -t ports < <(items SetCom)
printf '   port list: %s\n' "${ports[*]}"
[ "${ports[0]:-}" = COM1 ] || fail "COM1 is not first in the port list"
[ "$(printf '%s\n' "${ports[@]}" | grep -c '^COM12$')" = 1 ] || fail "COM12 is not listed exactly once"
printf '%s\n' "${ports[@]}" | grep -q 'COM12)' && fail "the typed \\\\.\\COM12 got a place number of its own"
nul_item=$(printf '%s\n' "${ports[@]}" | grep ' (nul)$' || true)
[ -n "$nul_item" ] || fail "the typed device nul is not listed"
# The port given first with --port is the one selected.
expect SetCom COM12

# choose ITEM: picks an entry of the port list with the keyboard, as an operator can.
choose() {
  local steps=0 entry wanted=$1
  for entry in "${ports[@]}"; do
    [ "$entry" = "$wanted" ] && break
    steps=$((steps + 1))
  done
  click SetCom  # into its edit line: the list takes typed devices as well
  xdotool key F4
  until_shown "the port list did not open" list_open SetCom
  xdotool key --delay 100 Home $(for _ in $(seq "$steps"); do printf 'Down '; done) Return
  until_shown "the port list did not take $wanted" eval 'has_text SetCom "$wanted" && ! list_open SetCom'
}

# connect_and_read WHAT: "Подключить" clicked on COM1, the connection logged step by step and the
# simulated instrument's own configuration shown, not the factory image the window starts with.
connect_and_read() {
  click ConnectCom
  until_shown "no connection $1" logged "Чтение конфигурации завершено"
  for line in "Поиск на Com1. Ждите!" "Прибор подключен Com1." "Чтение конфигурации в компьютер!!!"; do
    logged "$line" || fail "the log lacks \"$line\""
  done
  expect ConnectCom "Отключить"
  expect SelMd "Термопара ХА (K) (HA)"
  expect sCh1 "250.0"
  expect Dphi "800.0"
  expect StatusPanel1 "v.01.91.0003"
  expect ReadM 100
}

choose COM1
connect_and_read "on COM1"
expect sCh2 "600.0"

click ConnectCom
until_shown "no disconnection" logged "Прибор отключен Com1 свободен."
expect ConnectCom "Подключить"

say "COM12 by the device namespace"
choose COM12
click ConnectCom
until_shown "no connection on COM12" logged "Прибор подключен Com12."
click ConnectCom
until_shown "no disconnection of COM12" logged "Прибор отключен Com12 свободен."

say "a typed device that is no serial port"
choose "$nul_item"
number=${nul_item%% *}
number=${number#COM}
click ConnectCom
until_shown "no report of the device that is no serial port" \
  logged "Порт Com$number (nul) не является последовательным портом"
expect ConnectCom "Подключить"
# The typed device is numbered by its place, and a port of the system may have that number too
# (here Wine's own COM2 and the socat pair come before it): that port opens itself, not the device.
if printf '%s\n' "${ports[@]}" | grep -qx "COM$number"; then
  say "the system's COM$number beside \"$nul_item\""
  choose "COM$number"
  absent=$(count_logged "Прибор на Com$number не обнаружен")
  click ConnectCom
  until_shown "the system's COM$number was not tried" \
    eval '[ "$(count_logged "Прибор на Com$number не обнаружен")" -gt "$absent" ]'
  [ "$(count_logged "Порт Com$number (nul) не является последовательным портом")" = 1 ] ||
    fail "the system's COM$number opened the typed device nul"
fi

say "hot keys, the first while another program has the keyboard"
is_own_shown TstCom && fail "TstCom is shown before its hot key"
wine notepad </dev/null >/dev/null 2>&1 &
notepad_pid=$!
notepad=$(window_id 'Notepad' 60) || true
[ -n "$notepad" ] || fail "Wine's Notepad did not come up"
eval "$(xdotool getwindowgeometry --shell "$notepad")"
read -r wx wy ww wh < <(awk -F'\t' -v c="$caption" '$1 == "window" && $2 == c { print $4, $5, $6, $7; exit }' "$probe_dir/last")
px=$((X + 40)) py=$((Y + 60))
if [ "$px" -ge "$wx" ] && [ "$px" -lt $((wx + ww)) ] && [ "$py" -ge "$wy" ] && [ "$py" -lt $((wy + wh)) ]; then
  fail "Notepad's corner lies inside the configurator's window"
fi
xdotool mousemove --sync "$px" "$py" click 1
xdotool key ctrl+shift+y
until_shown "Ctrl+Shift+Y in Notepad did not show TstCom" is_own_shown TstCom
kill "$notepad_pid" 2>/dev/null || true
wait "$notepad_pid" 2>/dev/null || true
ask dump
xdotool mousemove --sync "$(field InforF 7)" "$(field InforF 8)"
is_own_shown PanelEEtoMemo && fail "the service panels are shown before their hot keys"
xdotool key ctrl+alt+shift+g
sleep 0.3
xdotool key ctrl+alt+shift+h
until_shown "Ctrl+Alt+Shift+G, H did not open the service panels" is_own_shown PanelEEtoMemo
is_own_shown DebugClb || fail "DebugClb is not shown with the service panels"

say "the instrument's line goes away while connected"
choose COM1
connections=$(log_lines | grep -cxF "Прибор подключен Com1.")
click ConnectCom
until_shown "no second connection on COM1" eval '[ "$(log_lines | grep -cxF "Прибор подключен Com1.")" -gt "$connections" ]'
until_shown "the second read did not end" eval '[ "$(log_lines | grep -cxF "Чтение конфигурации завершено")" -ge 2 ]'
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
sim_pid=""
start=$(now_ms)
click Read
until_shown "no report of the lost line" logged "Связь с прибором потеряна"
say "the lost line reported $(( $(now_ms) - start )) ms after the click (the receive time-out is 5900 ms)"
expect ConnectCom "Подключить"
is_own_shown Panel_wMode && fail "the connected controls are still shown"

say "closing"
ask close
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end when its window closed"
wait "$program_pid" || true
program_pid=""

# The simulator behind COM1 is gone by now. Another instrument, of a version of its own, is put
# there: the system's COM1 beside the demo's "COM1 (демо-прибор)" must reach it, not the demo.
say "--demo: the demo instrument first in the list and the system's COM1 beside it, each its own"
rm -f "$real_link"
"$sim" --pty --link "$real_link" --version 1.91.5 </dev/null >"$build/real-simulator.log" 2>&1 &
real_sim_pid=$!
for _ in $(seq 100); do [ -e "$real_link" ] && break; sleep 0.1; done
[ -e "$real_link" ] || fail "the simulator made no line at $real_link"
map_wine_ports "COM1=$(readlink -f "$real_link")" "COM12=$pty" "COM5=$sim_com" "COM6=$config_com" ||
  fail "COM1 is not mapped to the second simulator"
rm -f "$probe_dir/request" "$probe_dir/reply"
start_program wine "$probe_exe" --demo
until_shown "the window with --demo never came up" has_text ConnectCom "Подключить"
mapfile -t ports < <(items SetCom)
printf '   port list: %s\n' "${ports[*]}"
[ "${ports[0]:-}" = "COM1 (демо-прибор)" ] || fail "the demo instrument is not first in the port list"
[ "${ports[1]:-}" = "COM1" ] || fail "the system's COM1 is not beside the demo instrument"
expect SetCom "COM1 (демо-прибор)"
connect_and_read "to the demo instrument"
click Write
until_shown "the write to the demo instrument did not end" logged "Запись завершена!"
click ConnectCom
until_shown "no disconnection from the demo instrument" logged "Прибор отключен Com1 свободен."
choose COM1
reads=$(count_logged "Чтение конфигурации завершено") releases=$(count_logged "Прибор отключен Com1 свободен.")
click ConnectCom
until_shown "no read on the system's COM1" eval '[ "$(count_logged "Чтение конфигурации завершено")" -gt "$reads" ]'
expect StatusPanel1 "v.01.91.0005"  # the instrument on the line, not the demo's v.01.91.0003
click ConnectCom
until_shown "no disconnection of the system's COM1" eval '[ "$(count_logged "Прибор отключен Com1 свободен.")" -gt "$releases" ]'
ask close
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program_pid" 2>/dev/null && fail "the program with --demo did not end when its window closed"
wait "$program_pid" || true
program_pid=""

# start_windows_simulator LOG ARGUMENTS...: vok8150-sim.exe in the background until it says what
# it serves; the line it printed is left in $serving.
start_windows_simulator() {
  local log=$1
  shift
  wine "$dist/vok8150-sim.exe" "$@" </dev/null >"$log" 2>&1 &
  win_sim_pid=$!
  for _ in $(seq 600); do
    serving=$(tr -d '\r' <"$log" | sed -n 's/.* serving \(.*\)$/\1/p')
    [ -n "$serving" ] && return 0
    kill -0 "$win_sim_pid" 2>/dev/null || fail "vok8150-sim.exe $* stopped: $(cat "$log")"
    sleep 0.1
  done
  fail "vok8150-sim.exe $* serves nothing after a minute: $(cat "$log")"
}
stop_windows_simulator() {
  kill "$win_sim_pid" 2>/dev/null || true
  wait "$win_sim_pid" 2>/dev/null || true
  win_sim_pid=""
}
saved_values() { tr -d '\r' <"$1" | sed -n '/"values"/,$p'; }

say "the Windows simulator over TCP answers the Linux configurator's --save"
if [ ! -x "$linux_program" ]; then
  cmake --preset test >/dev/null
  cmake --build --preset test -j 4 --target vok8150-config >/dev/null
fi
start_windows_simulator "$build/windows-sim-tcp.log" --tcp 0
case $serving in tcp://127.0.0.1:[0-9]*) ;; *) fail "vok8150-sim.exe --tcp 0 serves \"$serving\"" ;; esac
saved_tcp="$build/saved-over-tcp.json"
rm -f "$saved_tcp"
"$linux_program" --port "$serving" --save "$saved_tcp" </dev/null >"$build/save-over-tcp.log" 2>&1 ||
  fail "the Linux configurator's --save over $serving failed: $(cat "$build/save-over-tcp.log")"
grep -qF '"firmware": "v.01.91.0003"' "$saved_tcp" || fail "$saved_tcp holds no configuration of the simulator"
stop_windows_simulator

say "the Windows simulator on COM5 answers the Windows configurator's --save on COM6"
start_windows_simulator "$build/windows-sim-com.log" --device COM5
[ "$serving" = COM5 ] || fail "vok8150-sim.exe --device COM5 serves \"$serving\""
saved_com="$build/saved-over-com.json"
rm -f "$saved_com"
wine "$dist/vok8150-config.exe" --port COM6 --save "Z:$root/$saved_com" </dev/null >"$build/save-over-com.log" 2>&1 ||
  fail "the Windows configurator's --save on COM6 failed: $(tr -d '\r' <"$build/save-over-com.log")"
[ -f "$saved_com" ] || fail "the Windows configurator wrote no $saved_com"
[ "$(saved_values "$saved_com")" = "$(saved_values "$saved_tcp")" ] ||
  fail "the configuration saved over COM6 differs from the one saved over TCP"
stop_windows_simulator

say "the installer: program, Start-menu entry, uninstaller"
installed="$WINEPREFIX/drive_c/Program Files/VOK-8150"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$caption.lnk"
uninstall_key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\vok8150-config'
quiet wine "$dist/vok8150-config-setup.exe" /S || fail "the installer failed"
cmp -s "$installed/vok8150-config.exe" "$dist/vok8150-config.exe" || fail "the program is not in $installed"
cmp -s "$installed/vok8150-sim.exe" "$dist/vok8150-sim.exe" || fail "the simulator is not beside the program in $installed"
[ -f "$installed/uninstall.exe" ] || fail "no uninstaller in $installed"
for doc in LICENSE third-party.md; do
  grep -q 'GNU' "$installed/$doc" || fail "no $doc beside the program"
done
[ -f "$shortcut" ] || fail "no Start-menu entry $shortcut"
strings -el "$shortcut" | grep -qF 'VOK-8150\vok8150-config.ico' || fail "the Start-menu entry has not the program's icon"
# Exported to a file, which keeps the Russian name (the console's code page would not).
quiet wine regedit /E 'Z:'"$root/$build/uninstall-entry.reg" "$uninstall_key"
iconv -f UTF-16 -t UTF-8 "$build/uninstall-entry.reg" | tr -d '\r' | grep -qxF "\"DisplayName\"=\"$caption\"" ||
  fail "the program is not in the list of installed programs"
version=$(wine "$installed/vok8150-config.exe" --version </dev/null 2>/dev/null | tr -d '\r')
[ "$version" = "vok8150-config v.1.14.0000" ] || fail "the installed program printed \"$version\""
# The uninstaller copies itself away and returns at once; its work is done when the files are gone.
quiet wine "$installed/uninstall.exe" /S || fail "the uninstaller failed"
for _ in $(seq 300); do [ -e "$installed" ] || [ -e "$shortcut" ] || break; sleep 0.1; done
[ -e "$installed" ] && fail "the uninstaller left $installed"
[ -e "$shortcut" ] && fail "the uninstaller left the Start-menu entry"
wine reg query "$uninstall_key" </dev/null >/dev/null 2>&1 && fail "the uninstaller left its registry entry"

left=$(wine_left_outside)
[ -z "$left" ] || fail "Wine left desktop files behind (menu entries, icons, links out of the prefix): $left"

say "the Windows program passed under Wine ($(du -k "$dist/vok8150-config.exe" | cut -f1) KiB exe, installer $(du -k "$dist/vok8150-config-setup.exe" | cut -f1) KiB)"
