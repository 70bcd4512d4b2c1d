#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Builds Qt (Core, Gui, Widgets) for 64-bit Windows with MinGW-w64 as static release libraries,
# from Debian's own source package of the host Qt's version, and prints the install prefix.
# The prefix is a cache outside the work tree; a prefix that already holds this build is reused.
#   VOK_QT_MINGW_CACHE  cache folder (default /var/cache/vok8150, or ~/.cache/vok8150 when not root)
#   VOK_QT_MINGW_JOBS   parallel compile jobs (default: the cores, at most 6)
# Progress goes to stderr; stdout is the prefix alone, so callers can write prefix=$(...).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -eq 0 ]; then default_cache=/var/cache/vok8150; else default_cache=$HOME/.cache/vok8150; fi
cache=${VOK_QT_MINGW_CACHE:-$default_cache}
jobs=${VOK_QT_MINGW_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}
say() { echo "build-qt-mingw: $*" >&2; }

"$here/install-deps.sh" build windows >&2

# The host Qt provides moc, rcc and uic for the cross build, so both must be the same version.
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)   # e.g. 6.4.2+dfsg-10
qt_version=${host_version%%+*}
qt_version=${qt_version%%-*}
prefix=$cache/qt-mingw-$qt_version

# Everything the program does not use is left out: it shortens the build (CI builds this on two
# cores when the cache is empty) and keeps the exe small. The fonts come from Windows itself
# (GDI); the window's Latin and Cyrillic text needs no HarfBuzz shaping; images other than PNG
# are decoded by the program's own libjpeg. Widgets that other parts of the window may take up
# (file dialog, spin boxes, splitters, item views) stay in, and so do PDF and printing, for the
# commissioning report (the print dialog needs the date editor, which needs the calendar). The
# code is optimised with -O1: the window draws little, and -O2 would cost about a third more
# compile time.
configure_options=(
  -release -static -static-runtime -opensource -confirm-license
  -xplatform win32-g++ -qt-host-path /usr
  -nomake examples -nomake tests
  -qt-zlib -qt-libpng -qt-pcre -no-harfbuzz -no-freetype -no-libjpeg -no-gif -no-ico
  -no-opengl -no-dbus -no-icu
  -no-feature-network -no-feature-sql -no-feature-xml -no-feature-testlib -no-feature-concurrent
  -no-feature-vulkan -no-feature-direct2d -no-feature-direct2d1_1
  -no-feature-tabletevent -no-feature-sessionmanager
  -no-feature-textodfwriter -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
  -no-feature-movie -no-feature-imageformatplugin -no-feature-undocommand
  -no-feature-graphicsview -no-feature-mdiarea -no-feature-lcdnumber
  -no-feature-dial -no-feature-keysequenceedit -no-feature-wizard -no-feature-fontdialog
  -no-feature-colordialog -no-feature-splashscreen -no-feature-undoview -no-feature-style-stylesheet
  -no-feature-gestures
  # Qt 6.4 builds its DirectWrite font database only along with Direct2D; GDI's is the default,
  # and without DirectWrite the print engine names no member of that engine.
  -no-feature-directwrite -no-feature-directwrite3
)
optimisation=(-DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG")
# Windows needs no other platform plugin: the headless "minimal" one and the Linux frame-buffer
# helpers that every build makes are left out of the source tree's lists.
trim_source() {
  sed -i 's/^if(NOT ANDROID AND NOT WASM)$/if(NOT ANDROID AND NOT WASM AND NOT WIN32)/' \
    "$1/src/plugins/platforms/CMakeLists.txt"
  sed -i -e 's/^add_subdirectory(devicediscovery)$/if(NOT WIN32)\n    add_subdirectory(devicediscovery)/' \
    -e 's/^add_subdirectory(fbconvenience)$/    add_subdirectory(fbconvenience)\nendif()/' \
    "$1/src/platformsupport/CMakeLists.txt"
}
# Any change of the recipe means a new build.
recipe_id=$( (echo "$host_version"; printf '%s\n' "${configure_options[@]}" "${optimisation[@]}"; \
              declare -f trim_source; \
              x86_64-w64-mingw32-g++-posix --version | head -1) | sha256sum | cut -c1-16)
stamp=$prefix/vok-recipe

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe_id" ]; then
  say "reusing $prefix"
  echo "$prefix"
  exit 0
fi

# Debian's own source package (with Debian's patches).
src_dir=$cache/src/qtbase-$host_version
if [ ! -f "$src_dir/configure" ]; then
  mkdir -p "$cache/src"
  "$here/debian-source.sh" qt6-base "$host_version" "$src_dir"
fi
trim_source "$src_dir"  # changes nothing the second time

rm -rf "$prefix"
mkdir -p "$prefix"
# Qt's installed CMake files name this toolchain file by its absolute path, so it lives in the prefix.
toolchain=$prefix/mingw-w64-x86_64.cmake
cat >"$toolchain" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

build_dir=$cache/build-qt-mingw-$qt_version
rm -rf "$build_dir"
mkdir -p "$build_dir"
say "configuring in $build_dir"
started=$(date +%s)
(cd "$build_dir" && "$src_dir/configure" -prefix "$prefix" "${configure_options[@]}" -- \
   -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
   -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
   -DQT_USE_DEFAULT_CMAKE_OPTIMIZATION_FLAGS=ON "${optimisation[@]}") >"$cache/qt-mingw-configure.log" 2>&1 ||
  { tail -40 "$cache/qt-mingw-configure.log" >&2; say "configure failed (log: $cache/qt-mingw-configure.log)"; exit 1; }
say "building with $jobs jobs"
cmake --build "$build_dir" --parallel "$jobs" >"$cache/qt-mingw-build.log" 2>&1 ||
  { tail -40 "$cache/qt-mingw-build.log" >&2; say "build failed (log: $cache/qt-mingw-build.log)"; exit 1; }
cmake --install "$build_dir" >"$cache/qt-mingw-install.log" 2>&1 ||
  { tail -20 "$cache/qt-mingw-install.log" >&2; say "install failed"; exit 1; }
cp "$build_dir/.ninja_log" "$cache/qt-mingw-ninja.log"  # the time of every step, for the record
rm -rf "$build_dir"
echo "$recipe_id" >"$stamp"
say "built in $(( $(date +%s) - started )) s"
echo "$prefix"
