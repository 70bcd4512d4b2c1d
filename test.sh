#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Installs what is missing, builds, and runs every test: the normal build, the sanitizer build
# (leaks included), a short run of every fuzz target, the Windows build and window under Wine and
# the Debian package. Any failure ends it with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

step() { printf '\n==== %s ====\n' "$*"; }

step "dependencies"
scripts/install-deps.sh build test windows

# Qt for the Windows window is cross-built from source when its cache is empty, which takes long:
# that runs in the background at the lowest priority, in the time the tests below leave idle, and
# is waited for before the Windows window test.
mkdir -p build
setsid -w nice -n 19 scripts/build-qt-mingw.sh >build/qt-mingw.log 2>&1 &
qt_build=$!
trap 'kill -- -$qt_build 2>/dev/null || true' EXIT

step "format (.clang-format)"
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'sim/*.cpp' 'sim/*.h' \
                                    'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
if ! clang-format-14 --dry-run -Werror "${sources[@]}" 2>/dev/null; then
  clang-format-14 --dry-run "${sources[@]}" 2>&1 | grep -o '^[^:]*' | sort -u >&2 || true
  echo "these files differ from .clang-format; mend them with:" >&2
  echo "  git ls-files '*.cpp' '*.h' | grep -E '^(src|tests|sim|bench|fuzz)/' | xargs clang-format-14 -i" >&2
  exit 1
fi

step "licences (reuse lint) and AppStream metadata"
reuse lint
appstreamcli validate --no-net --explain packaging/*.metainfo.xml

step "build and test"
cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"

step "clang-tidy on the Qt-free layers and the simulator (scripts/tidy.sh --all for the rest)"
scripts/tidy.sh

step "sanitizer build and test"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
# A leak fails a test. tests/lsan.supp names the few allocations of Qt's own that tst_application
# leaves behind when it throws through Qt on purpose; only full stacks show them, so that one
# program runs with the slow unwinder.
sanitizers=(UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
            "LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0")
env "${sanitizers[@]}" ASAN_OPTIONS=detect_leaks=1 \
  ctest --preset asan -j "$jobs" -E '^tst_application$'
env "${sanitizers[@]}" ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 \
  ctest --preset asan -R '^tst_application$'

if command -v clang++-14 >/dev/null; then
  step "fuzzing: each target for 10 s from its corpus"
  FUZZ_SECONDS=10 ./fuzz.sh
fi

for extra in scripts/test-windows.sh scripts/test-windows-gui.sh scripts/test-package.sh; do
  if [ -x "$extra" ]; then
    step "$extra"
    if [ "$extra" = scripts/test-windows-gui.sh ]; then
      waiting_since=$(date +%s)
      wait "$qt_build" || { cat build/qt-mingw.log; exit 1; }
      echo "Qt for Windows: $(tail -1 build/qt-mingw.log), waited $(( $(date +%s) - waiting_since )) s for it"
    fi
    "$extra"
  fi
done

step "all tests passed"
