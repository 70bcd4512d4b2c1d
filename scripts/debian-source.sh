#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Fetches and unpacks a Debian source package into a folder, adding a deb-src entry for the
# installed suite when apt has none:  debian-source.sh PACKAGE VERSION FOLDER
# FOLDER is replaced by the unpacked tree. Progress goes to stderr.
set -euo pipefail
package=$1 version=$2 folder=$3

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! apt-get source --print-uris "$package=$version" >/dev/null 2>&1; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "debian-source: adding a deb-src entry for $codename" >&2
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$codename" | $sudo tee /etc/apt/sources.list.d/vok8150-deb-src.sources >/dev/null
  $sudo apt-get update -qq >&2
fi

work=$(mktemp -d "${folder%/}.fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "debian-source: fetching $package $version" >&2
(cd "$work" && apt-get source -qq "$package=$version" >&2)
unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)
[ -n "$unpacked" ] || { echo "debian-source: nothing unpacked for $package" >&2; exit 1; }
rm -rf "$folder"
mv "$unpacked" "$folder"
