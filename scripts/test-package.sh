#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Builds the Debian package, checks what it holds, installs it (as root: CI runs on a machine
# that is thrown away) and runs the installed programs. Any failure ends it non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/package
version=v.1.14.0000
jobs=$(nproc)

fail() { echo "test-package: FAILED: $*" >&2; exit 1; }
ok() { echo "test-package: ok: $*"; }

scripts/install-deps.sh build test

cmake --preset package
cmake --build --preset package -j "$jobs"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)

shopt -s nullglob
debs=("$build"/*.deb)
shopt -u nullglob
[ ${#debs[@]} -eq 1 ] || fail "expected one .deb in $build, found ${#debs[@]}"
deb=$root/${debs[0]}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the package holds.
dpkg-deb --contents "$deb" >"$work/contents"
awk '{print $6}' "$work/contents" | sed 's|^\./|/|; s|/$||' >"$work/paths"
expected=(
    /usr/bin/vok8150-config
    /usr/bin/vok8150-sim
    /usr/share/applications/vok8150-config.desktop
    /usr/share/icons/hicolor/scalable/apps/vok8150-config.svg
    /usr/share/man/man1/vok8150-config.1.gz
    /usr/share/man/man1/vok8150-sim.1.gz
    /usr/share/metainfo/io.github.vok8150.config.metainfo.xml
    /usr/share/doc/vok8150-config/copyright
    /usr/share/doc/vok8150-config/changelog.Debian.gz
    /usr/share/doc/vok8150-config/third-party.md
)
for size in 16 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/vok8150-config.png")
done
for path in "${expected[@]}"; do
    grep -qxF "$path" "$work/paths" || fail "the package lacks $path"
done
ok "the package holds ${#expected[@]} expected files"

# Nothing in it may need root: no setuid/setgid file, no maintainer script.
if awk '{print $1}' "$work/contents" | grep -q '[sS]'; then
    fail "the package has a setuid or setgid file"
fi
dpkg-deb --ctrl-tarfile "$deb" | tar -t >"$work/control-files"
if grep -qE '(preinst|postinst|prerm|postrm|config)$' "$work/control-files"; then
    fail "the package has maintainer scripts: $(tr '\n' ' ' <"$work/control-files")"
fi
ok "no setuid file and no maintainer script"

# Dependencies derived from the linked libraries.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6widgets6 libqt6serialport6 libqt6printsupport6 libjpeg62-turbo; do
    grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = "qt6-translations-l10n" ] \
    || fail "Recommends is \"$(dpkg-deb -f "$deb" Recommends)\", not Qt's translations"
package_version=$(dpkg-deb -f "$deb" Version)
[ "$package_version" = "1.14.0-1" ] || fail "version is $package_version"
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[ "$changelog_version" = "$package_version" ] \
    || fail "packaging/changelog's top entry is $changelog_version, the package $package_version"
ok "Depends derived from the programs' libraries; version $package_version as in the changelog"

# What Debian's own checker says. Errors fail; so does any warning about the copyright or the
# changelog. The rest is printed for whoever reads the log.
set +e
lintian --display-info --fail-on error "$deb" >"$work/lintian" 2>&1
lintian_rc=$?
set -e
cat "$work/lintian"
[ "$lintian_rc" -eq 0 ] || fail "lintian reports errors"
if grep -E '^[EW]: [^ ]+: [^ ]*(copyright|changelog)' "$work/lintian"; then
    fail "lintian warns about the copyright or the changelog"
fi
if grep -E '^[EWIP]: [^ ]+: hardening-' "$work/lintian"; then
    fail "lintian finds a program built without Debian's hardening flags"
fi
ok "lintian: no error, no hardening tag, no warning about the copyright or the changelog"

# The shipped menu entry and man pages.
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/vok8150-config.desktop" \
    || fail "desktop-file-validate"
grep -qxF 'Name=Конфигуратор ВОК-8150' "$work/root/usr/share/applications/vok8150-config.desktop" \
    || fail "the menu entry's name"
ok "desktop-file-validate is clean"
for page in vok8150-config vok8150-sim; do
    text=$(zcat "$work/root/usr/share/man/man1/$page.1.gz")
    if grep -q '@[A-Z0-9_]*@' <<<"$text"; then
        fail "man page $page has unfilled placeholders"
    fi
    if command -v man >/dev/null; then
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null) \
            || fail "man cannot format $page"
        [ -z "$warnings" ] || fail "man page $page: $warnings"
    fi
done
ok "man pages format without warnings"

# The software-centre metadata as installed, with the menu entry and icons it refers to.
appstreamcli validate-tree --no-net --explain "$work/root" || fail "appstreamcli validate-tree"
grep -qF '<launchable type="desktop-id">vok8150-config.desktop</launchable>' \
    "$work/root/usr/share/metainfo/io.github.vok8150.config.metainfo.xml" || fail "the metadata's launchable"
zcat "$work/root/usr/share/doc/vok8150-config/changelog.Debian.gz" | cmp -s - packaging/changelog \
    || fail "changelog.Debian.gz is not packaging/changelog"
ok "AppStream metadata valid with its menu entry and icons; copyright and changelog in the doc folder"

# The programs, installed where possible, else as unpacked from the package.
export QT_QPA_PLATFORM=offscreen
installed=no
if [ "$(id -u)" -eq 0 ]; then
    was_installed=no
    dpkg-query -W -f='${Status}' vok8150-config 2>/dev/null | grep -q 'install ok installed' && was_installed=yes
    export DEBIAN_FRONTEND=noninteractive
    if ! apt-get install -y -qq "$deb"; then
        apt-get update -qq
        apt-get install -y -qq "$deb" || fail "apt-get install $deb"
    fi
    installed=yes
    bindir=/usr/bin
    desktop-file-validate /usr/share/applications/vok8150-config.desktop || fail "installed .desktop"
    ok "installed with apt-get"
else
    echo "test-package: not root: installing the package is skipped; running the unpacked programs"
    bindir=$work/root/usr/bin
fi

run() {  # run NAME ARGS...: stdout, stderr and status into $work/NAME.{out,err,rc}
    local name=$1; shift
    set +e
    timeout 30 "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
    echo $? >"$work/$name.rc"
    set -e
}

run version "$bindir/vok8150-config" --version
[ "$(cat "$work/version.rc")" -eq 0 ] || fail "vok8150-config --version exited $(cat "$work/version.rc"): $(cat "$work/version.err")"
grep -qF "$version" "$work/version.out" || fail "vok8150-config --version printed: $(cat "$work/version.out")"
ok "vok8150-config --version prints $version"

run help "$bindir/vok8150-config" --help
[ "$(cat "$work/help.rc")" -eq 0 ] || fail "vok8150-config --help exited $(cat "$work/help.rc")"
for option in --port --demo --help --version --address --speed --save --load --write --compare; do
    grep -qF -- "$option" "$work/help.out" || fail "vok8150-config --help does not describe $option"
done
ok "vok8150-config --help describes its options"

run bogus "$bindir/vok8150-config" --bogus
rc=$(cat "$work/bogus.rc")
[ "$rc" -ne 0 ] || fail "vok8150-config --bogus exited 0"
[ "$rc" -ne 124 ] || fail "vok8150-config --bogus did not end (the window opened?)"
[ "$rc" -eq 64 ] || fail "vok8150-config --bogus exited $rc, not 64"
grep -qF -- "--bogus" "$work/bogus.err" || fail "vok8150-config --bogus did not name the option on stderr: $(cat "$work/bogus.err")"
[ "$(wc -l <"$work/bogus.err")" -eq 1 ] || fail "vok8150-config --bogus printed more than one line on stderr"
ok "vok8150-config --bogus names the option in one line and exits 64"

# A batch action needs no display: a port that is not there is one line and status 74.
run batch env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bindir/vok8150-config" \
    --port /dev/vok-package-test-none --save "$work/none.vokcfg.json"
[ "$(cat "$work/batch.rc")" -eq 74 ] || fail "vok8150-config --save on a missing port exited $(cat "$work/batch.rc")"
grep -qF -- "/dev/vok-package-test-none" "$work/batch.err" || fail "the batch failure did not name the port"
ok "a batch action runs without a display and says what failed"

run sim "$bindir/vok8150-sim" --help
[ "$(cat "$work/sim.rc")" -eq 0 ] || fail "vok8150-sim --help exited $(cat "$work/sim.rc")"
grep -qF -- --device "$work/sim.out" || fail "vok8150-sim --help does not describe --device"
ok "vok8150-sim --help works"

if [ "$installed" = yes ]; then
    # No root needed to start it.
    if id nobody >/dev/null 2>&1 && command -v runuser >/dev/null; then
        out=$(cd / && timeout 30 runuser -u nobody -- env QT_QPA_PLATFORM=offscreen /usr/bin/vok8150-config --version) \
            || fail "vok8150-config --version as user nobody"
        grep -qF "$version" <<<"$out" || fail "as nobody: $out"
        ok "runs as an unprivileged user"
    fi
    if [ "$was_installed" = no ]; then
        apt-get remove -y -qq vok8150-config >/dev/null || fail "apt-get remove"
        [ ! -e /usr/bin/vok8150-config ] || fail "/usr/bin/vok8150-config left after removal"
        ok "removed again"
    fi
fi

size=$(stat -c %s "$deb")
echo
echo "Package: $(basename "$deb"), $((size / 1024)) KiB ($size bytes), installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "Depends: $depends"
echo "test-package: all checks passed"
