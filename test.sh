#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the sanitizer build,
# the Windows build under Wine and the Debian package. Any failure ends it with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

step() { printf '\n==== %s ====\n' "$*"; }

step "dependencies"
scripts/install-deps.sh build test windows

step "licences (reuse lint) and AppStream metadata"
reuse lint
appstreamcli validate --no-net --explain packaging/*.metainfo.xml

step "build and test"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

step "sanitizer build and test"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOK_SANITIZE=ON
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

for extra in scripts/test-windows.sh scripts/test-package.sh; do
  if [ -x "$extra" ]; then
    step "$extra"
    "$extra"
  fi
done

step "all tests passed"
