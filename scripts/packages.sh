#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# The Debian packages the configurator needs, by purpose. Sourced by install-deps.sh.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libjpeg62-turbo-dev nlohmann-json3-dev
                libx11-dev libfontconfig-dev fonts-dejavu-core qt6-translations-l10n)
TEST_PACKAGES=(libgtest-dev libgmock-dev libmodbus-dev xvfb xdotool xauth x11-xkb-utils x11-utils openbox libclang-rt-14-dev clang-14 clang-tidy-14 clang-format-14 jq locales
               desktop-file-utils dpkg-dev file reuse lintian appstream poppler-utils)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 nsis socat python3)
