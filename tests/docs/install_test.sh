#!/bin/sh
# make install's rules: both programs and both manual pages under the prefix, and man
# finds the pages there through MANPATH.
set -eu
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
chmod 755 "$root" # man may read the pages as another user
fail() { echo "$*"; exit 1; }

cmake --install "$build" --prefix "$root/x" >/dev/null
for f in bin/quillmor bin/vembro share/man/man1/quillmor.1.gz share/man/man1/vembro.1.gz; do
    [ -f "$root/x/$f" ] || fail "make install left out $f"
done
[ "$("$root/x/bin/quillmor" --version)" = "QUILLMOR V2.00" ] || fail "installed quillmor --version"

command -v man >/dev/null || fail "man is not installed (scripts/setup-deps.sh)"
for page in quillmor:"Save patched Sector (CR=Yes/ESC=No) ?" vembro:"VEMBRO: File"; do
    name=${page%%:*} text=${page#*:}
    shown=$(MANPATH="$root/x/share/man" MANWIDTH=200 man -P cat "$name" 2>&1) ||
        fail "man $name: $shown"
    upper=$(echo "$name" | tr a-z A-Z)
    echo "$shown" | grep -q "^$upper(1)" || fail "man $name shows no page: $shown"
    echo "$shown" | grep -qF "$text" || fail "man $name lacks \"$text\""
done
