# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers
# shellcheck shell=bash

# Sourced by the Wine test scripts once they have exported WINEPREFIX: Wine kept quiet, the helpers
# they share, and the mapping of Wine's COM ports (wine-ports.sh).
export WINEDEBUG=-all
# No prompts for Mono or Gecko; no menu builder, which would put the menu entries, icons and file
# associations of whatever is installed into the desktop's folders.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

say() { printf -- '-- %s\n' "$*"; }

# Every Wine program started with our output attached may leave Wine's services holding it open;
# all of them run with their output detached.
quiet() { "$@" </dev/null >/dev/null 2>&1; }

# shellcheck source=scripts/wine-ports.sh
. "$(dirname "${BASH_SOURCE[0]}")/wine-ports.sh"

# use_private_home: from here on the run has a home and XDG folders of its own, removed at its end
# (end_wine_test), so that neither Wine nor the programs it tests write into the user's: Wine puts
# a new prefix's shell folders, menu entries and icons there, the programs their settings and
# recovery files. Called once the builds are done (the compiler cache stays where it is).
# private_home names the folder.
private_home=""
use_private_home() {
  if [ -z "${CCACHE_DIR:-}" ] && command -v ccache >/dev/null; then
    CCACHE_DIR=$(ccache -k cache_dir 2>/dev/null || true)
    [ -n "$CCACHE_DIR" ] && export CCACHE_DIR
  fi
  private_home=$(mktemp -d "${TMPDIR:-/tmp}/vok8150-wine-home.XXXXXX")
  export HOME="$private_home"
  export XDG_CONFIG_HOME="$private_home/.config" XDG_DATA_HOME="$private_home/.local/share"
  export XDG_CACHE_HOME="$private_home/.cache" XDG_STATE_HOME="$private_home/.local/state"
  export XDG_RUNTIME_DIR="$private_home/runtime"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # The cross build's test runner (cmake/wine-run.sh) keeps to this run's folders too.
  export VOK_WINE_HOME="$private_home"
}

# own_shell_folders: a prefix made with another home links its user's folders (Documents,
# Desktop, ...) there; each such link becomes a folder of the prefix's own.
own_shell_folders() {
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    [ -L "$link" ] || continue
    case $(readlink -f "$link") in "$WINEPREFIX"/*) continue ;; esac
    rm -f "$link"
    mkdir -p "$link"
  done
}

# make_wine_prefix: the build's own Wine prefix, created once and with folders of its own.
make_wine_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "creating the Wine prefix (once)"
    mkdir -p "$WINEPREFIX"
    quiet wineboot -i
    quiet wineserver -w
  fi
  own_shell_folders
}

# wine_left_outside: what Wine left in the run's home and XDG folders that the desktop would
# take for its own (menu entries, icons, file associations); empty when nothing.
wine_left_outside() {
  [ -n "$private_home" ] || return 0
  find "$private_home" \( -path '*/applications/*' -o -path '*/icons/*' -o -path '*/mime/*' \
    -o -path '*/menus/*' -o -path '*/desktop-directories/*' -o -name '*.desktop' \) -print 2>/dev/null
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    [ -L "$link" ] || continue
    case $(readlink -f "$link") in "$WINEPREFIX"/*) ;; *) echo "$link -> $(readlink -f "$link")" ;; esac
  done
}

# terminal_text TYPESCRIPT: what a terminal shows of a script(1) typescript, as plain lines: Wine's
# console draws blanks by moving the cursor, and wraps characters in cursor switches.
terminal_text() {
  perl -pe 's/\e\[K\e\[(\d+)C/" " x $1/ge; 1 while s/\e\[[0-9;?]*[A-Za-z]//g; s/\r//g' "$1"
}

# end_wine_test STATUS PID... -- FILE...: the end of a Wine test script, from its EXIT trap: the
# processes it started are ended (an empty PID is none), then Wine's server; its files and its
# private home are removed and it exits with STATUS.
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
  case $private_home in "${TMPDIR:-/tmp}"/vok8150-wine-home.*) rm -rf "$private_home" ;; esac
  exit "$status"
}
