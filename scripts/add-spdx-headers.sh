#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers
# Puts the licence and copyright lines at the top of every source, header, script, CMake and other
# commentable file of the work tree that lacks them, in the file's own comment style (after a
# shebang, an XML declaration or a roff preprocessor line). Running it again changes nothing.
# Pictures, the fuzz seeds, JSON data, Markdown and the Debian copyright and changelog carry no
# comment; .reuse/dep5 gives their licence, and this script leaves them alone.
#   add-spdx-headers.sh [--check] [PATH...]
#     PATH     files or folders to treat (default: every file git knows or would add)
#     --check  change nothing; list the files that lack a line and exit 1 if there are any
set -euo pipefail
cd "$(dirname "$0")/.."

licence=GPL-3.0-or-later
holder="2026 ВОК-8150 configurator developers"
# Spelt in two halves so that reuse does not read this script's own code as licence lines.
spdx=SPDX
licence_tag="$spdx-License-Identifier:"
copyright_tag="$spdx-FileCopyrightText:"

check=no
if [ "${1:-}" = --check ]; then check=yes; shift; fi

# Files whose licence comes from .reuse/dep5 (keep the two lists in step).
covered_by_dep5() {
    case $1 in
        *.png | *.jpg | *.jpeg | *.gif | *.bmp | *.ico | *.svg | *.json | *.md) return 0 ;;
        fuzz/corpus/* | packaging/copyright | packaging/changelog) return 0 ;;
        LICENSE | LICENSES/* | .reuse/*) return 0 ;;
    esac
    return 1
}

# The comment style for a file: prefix and suffix of a comment line, or nothing when unknown.
prefix="" suffix=""
comment_style() {
    local path=$1 name=${1##*/}
    prefix="" suffix=""
    case $name in
        *.c | *.cc | *.cpp | *.cxx | *.h | *.hh | *.hpp | *.hxx | *.inl | *.h.in | *.cpp.in | *.rc | *.rc.in | *.js | *.qml)
            prefix="//" ;;
        CMakeLists.txt | *.cmake | *.cmake.in | *.sh | *.bash | *.py | *.pl | *.yml | *.yaml | *.toml | \
        *.desktop | *.lintian-overrides | *.conf | *.cfg | *.ps1 | *.supp | Makefile | .clang-format | .clang-tidy | .gitignore | \
        .gitattributes | .editorconfig)
            prefix="#" ;;
        *.nsi | *.nsh | *.iss) prefix=";" ;;
        *.bat | *.cmd) prefix="REM" ;;
        *.[1-9] | *.[1-9].in) prefix='.\"' ;;
        *.xml | *.qrc | *.ui | *.ts | *.html | *.manifest | *.xml.in) prefix="<!--" suffix=" -->" ;;
        *.css) prefix="/*" suffix=" */" ;;
        *)
            # A script without an extension, known by its shebang.
            if head -c 2 "$path" | grep -q '^#!'; then prefix="#"; fi ;;
    esac
}

# The number of lines that must stay above the header: a shebang, an XML declaration, a roff
# preprocessor line, a batch file's echo off.
lines_to_keep() {
    local first
    first=$(head -n 1 "$1")
    case $first in
        '#!'* | '<?xml'* | "'\\\""* | [@]echo\ off* | [@]ECHO\ OFF*) echo 1 ;;
        *) echo 0 ;;
    esac
}

# The tag lines found near the top of a file (a header further down would not be the header).
has_tag() { head -n 12 "$2" | grep -qF "$1"; }

if [ $# -eq 0 ]; then
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        mapfile -t files < <(git ls-files --cached --others --exclude-standard)
    else
        mapfile -t files < <(find . -path ./build -prune -o -path ./.git -prune -o -type f -print | sed 's|^\./||')
    fi
else
    files=()
    for arg in "$@"; do
        if [ -d "$arg" ]; then
            mapfile -t -O "${#files[@]}" files < <(find "$arg" -type f | sed 's|^\./||')
        else
            files+=("${arg#./}")
        fi
    done
fi

changed=0 missing=0 unknown=0
for path in "${files[@]}"; do
    [ -f "$path" ] && [ ! -L "$path" ] || continue
    covered_by_dep5 "$path" && continue
    has_lic=no has_copy=no
    has_tag "$licence_tag" "$path" && has_lic=yes
    has_tag "$copyright_tag" "$path" && has_copy=yes
    [ $has_lic = yes ] && [ $has_copy = yes ] && continue

    comment_style "$path"
    if [ -z "$prefix" ]; then
        echo "add-spdx-headers: no comment style known for $path; give it one here or cover it in .reuse/dep5" >&2
        unknown=$((unknown + 1))
        continue
    fi
    if LC_ALL=C grep -qaP '\x00' "$path"; then
        echo "add-spdx-headers: $path looks binary; left alone" >&2
        unknown=$((unknown + 1))
        continue
    fi
    if [ $check = yes ]; then
        echo "$path"
        missing=$((missing + 1))
        continue
    fi

    cr=""
    head -n 1 "$path" | grep -q $'\r$' && cr=$'\r'  # CRLF files (Windows batch files) stay CRLF
    header=""
    [ $has_lic = no ] && header+="$prefix $licence_tag $licence$suffix$cr"$'\n'
    [ $has_copy = no ] && header+="$prefix $copyright_tag $holder$suffix$cr"$'\n'
    if [ $has_lic = yes ]; then
        # Only the copyright line is missing: it goes right under the licence line.
        at=$(grep -nF -m 1 "$licence_tag" "$path" | cut -d: -f1)
        blank=no
    elif [ $has_copy = yes ]; then
        # Only the licence line is missing: it goes right above the copyright line.
        at=$(($(grep -nF -m 1 "$copyright_tag" "$path" | cut -d: -f1) - 1))
        blank=no
    else
        at=$(lines_to_keep "$path")
        # A blank line parts the header from what follows, except in roff, where it would print.
        blank=yes
        [ "$prefix" = '.\"' ] && blank=no
    fi
    tmp=$(mktemp)
    # The header goes in through the environment: awk -v would eat the backslash of roff's .\".
    HEADER=$header CR=$cr awk -v at="$at" -v blank="$blank" '
        NR == at + 1 {
            printf "%s", ENVIRON["HEADER"]
            if (blank == "yes" && $0 != "" && $0 != "\r") printf "%s\n", ENVIRON["CR"]
        }
        { print }
        END { if (NR <= at) printf "%s", ENVIRON["HEADER"] }' "$path" >"$tmp"
    # Written through the old file, so its mode (executable scripts) stays.
    cat "$tmp" >"$path"
    rm -f "$tmp"
    changed=$((changed + 1))
done

if [ $check = yes ]; then
    [ $missing -eq 0 ] && [ $unknown -eq 0 ] && exit 0
    echo "add-spdx-headers: $missing file(s) lack a line, $unknown of no known style" >&2
    exit 1
fi
echo "add-spdx-headers: $changed file(s) given a header, $unknown left alone"
[ $unknown -eq 0 ]
