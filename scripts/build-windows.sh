#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Builds the Windows program and its installer on Debian and prints the folder that holds them:
#   vok8150-config.exe          the configurator, one static exe (no DLL beside it)
#   vok8150-config-setup.exe    the installer: Program Files, Start-menu entry, uninstaller
# Qt comes from scripts/build-qt-mingw.sh (built once into its cache), libjpeg from Debian's
# libjpeg-turbo source package, built for MinGW once into the same cache.
#   VOK_WINDOWS_BUILD   build folder (default build/windows-gui)
# Progress goes to stderr; stdout is the output folder alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${VOK_WINDOWS_BUILD:-build/windows-gui}
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))  # a shared machine: at most 4
say() { echo "build-windows: $*" >&2; }

qt=$(scripts/build-qt-mingw.sh)
cache=$(dirname "$qt")

# libjpeg for MinGW: the same libjpeg-turbo release that the Linux build uses.
jpeg_version=$(dpkg-query -W -f='${Version}' libjpeg62-turbo-dev)
jpeg=$cache/libjpeg-mingw-$jpeg_version
if [ ! -f "$jpeg/lib/libjpeg.a" ]; then
  say "building libjpeg $jpeg_version for MinGW"
  jpeg_src=$cache/src/libjpeg-turbo-$jpeg_version
  [ -f "$jpeg_src/CMakeLists.txt" ] || scripts/debian-source.sh libjpeg-turbo "$jpeg_version" "$jpeg_src"
  jpeg_build=$cache/build-libjpeg-mingw
  rm -rf "$jpeg_build" "$jpeg"
  # No SIMD: it needs nasm, and two small logos decode fast enough without it.
  cmake -S "$jpeg_src" -B "$jpeg_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DCMAKE_INSTALL_PREFIX="$jpeg" >"$cache/libjpeg-mingw.log" 2>&1 ||
    { tail -20 "$cache/libjpeg-mingw.log" >&2; exit 1; }
  cmake --build "$jpeg_build" -j "$jobs" --target jpeg-static >>"$cache/libjpeg-mingw.log" 2>&1 ||
    { tail -20 "$cache/libjpeg-mingw.log" >&2; exit 1; }
  mkdir -p "$jpeg/lib" "$jpeg/include"
  cp "$jpeg_build/libjpeg.a" "$jpeg/lib/"
  cp "$jpeg_src"/{jpeglib.h,jmorecfg.h,jerror.h} "$jpeg_build/jconfig.h" "$jpeg/include/"
  rm -rf "$jpeg_build"
fi

say "building the program in $build"
mkdir -p "$(dirname "$build")"  # its configure log goes beside it, before cmake makes the folder
# Optimised for size: nothing in the program is hot, and GCC 12 at -O3 warns falsely inside
# libstdc++.
# The windows-gui preset takes Qt and libjpeg from these two.
VOK_QT_MINGW=$qt VOK_JPEG_MINGW=$jpeg cmake --preset windows-gui -B "$build" >"$build.configure.log" 2>&1 ||
  { tail -30 "$build.configure.log" >&2; exit 1; }
targets=(vok8150-config)
grep -q '^build sim/vok8150-sim.exe' "$build/build.ninja" && targets+=(vok8150-sim)
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >&2

dist=$root/$build/dist
rm -rf "$dist"
mkdir -p "$dist"
for target in "${targets[@]}"; do
  exe=$(find "$build" -name "$target.exe" -not -path '*/dist/*' | head -1)
  x86_64-w64-mingw32-strip -o "$dist/$target.exe" "$exe"
done

# Qt's Russian translation went into the program, uncompressed: the Windows Qt has none of its own.
qm=/usr/share/qt6/translations/qtbase_ru.qm
python3 -c 'import sys; sys.exit(open(sys.argv[2], "rb").read() not in open(sys.argv[1], "rb").read())' \
    "$dist/vok8150-config.exe" "$qm" || { say "vok8150-config.exe does not carry $qm"; exit 1; }

# Only the DLLs of Windows itself: anything else (the MinGW runtime, Qt) would have to ship along.
system_dlls=(advapi32 authz comctl32 comdlg32 d3d11 d3d9 dwmapi dwrite dxgi gdi32 imm32 kernel32 mpr msvcrt
             netapi32 ole32 oleaut32 setupapi shcore shell32 shlwapi user32 userenv uxtheme version winmm
             winspool ws2_32 wtsapi32)
for exe in "$dist"/*.exe; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}'); do
    name=${dll%.dll}
    name=${name%.drv}  # the print spooler's winspool.drv, of Windows like its DLLs
    case " ${system_dlls[*]} " in
      *" $name "*) ;;
      *) case $name in api-ms-win-*) ;; *) say "$(basename "$exe") needs $dll, which Windows does not ship"; exit 1 ;; esac ;;
    esac
  done
done

say "building the installer"
# The licence and the third-party notices, with Windows line ends for Notepad.
docs=$root/$build/installer-docs
rm -rf "$docs"
mkdir -p "$docs"
for doc in LICENSE docs/third-party.md; do sed 's/$/\r/' "$doc" >"$docs/$(basename "$doc")"; done
nsis_defines=(-DVERSION=1.14.0000 -DEXE_DIR="$dist" -DDOC_DIR="$docs" -DICON="$root/packaging/icons/vok8150-config.ico"
              -DOUT="$dist/vok8150-config-setup.exe")
[ -f "$dist/vok8150-sim.exe" ] && nsis_defines+=(-DWITH_SIM)
makensis -V2 -INPUTCHARSET UTF8 "${nsis_defines[@]}" packaging/vok8150-config.nsi >&2

for file in "$dist"/*.exe; do say "$(basename "$file"): $(( $(stat -c %s "$file") / 1024 )) KiB"; done
echo "$dist"
