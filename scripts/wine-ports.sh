# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Sourced by the Wine test scripts (through wine-test-common.sh, which defines quiet()) once they
# have exported WINEPREFIX.
#
# map_wine_ports COM1=/dev/pts/3 COM12=/dev/pts/3 ...: points Wine's COM ports at the devices and
# leaves the wineserver running, so that every start after it finds it ready. A server left by an
# interrupted run would refuse to start a new one, so it is ended first. The device links under
# dosdevices are made from the registry when the server starts; a server ended before it wrote the
# values back keeps the old ones, so the mapping is tried again. Fails after three tries.
map_wine_ports() {
  local attempt mapping
  for attempt in 1 2 3; do
    quiet wineserver -k || true
    quiet wineserver -w || true
    quiet wineserver -p
    for mapping in "$@"; do
      quiet wine reg add 'HKLM\Software\Wine\Ports' /v "${mapping%%=*}" /t REG_SZ /d "${mapping#*=}" /f
    done
    quiet wineserver -k || true
    quiet wineserver -w || true
    quiet wineserver -p
    quiet wine reg query 'HKLM\Software\Wine\Ports'  # warm-up: Wine's services start detached
    wine_ports_mapped "$@" && return 0
  done
  return 1
}

wine_ports_mapped() {
  local mapping com
  for mapping in "$@"; do
    com=${mapping%%=*}
    [ "$(readlink "$WINEPREFIX/dosdevices/${com,,}" || true)" = "${mapping#*=}" ] || return 1
  done
}
