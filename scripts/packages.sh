#!/usr/bin/env bash
# The Debian packages the configurator needs, by purpose. Sourced by install-deps.sh.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libjpeg62-turbo-dev
                libx11-dev fonts-dejavu-core)
TEST_PACKAGES=(libgtest-dev libgmock-dev libmodbus-dev xvfb xdotool xauth libclang-rt-14-dev clang-14 locales
               desktop-file-utils dpkg-dev file reuse lintian appstream)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64)
