#!/bin/sh
# make install's rules: both programs, both manual pages and both bash completions under
# the prefix; man finds the pages there through MANPATH, and bash-completion the
# completions through XDG_DATA_DIRS.
set -eu
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
chmod 755 "$root" # man may read the pages as another user
fail() { echo "$*"; exit 1; }

cmake --install "$build" --prefix "$root/x" >/dev/null
for f in bin/quillmor bin/vembro share/man/man1/quillmor.1.gz share/man/man1/vembro.1.gz \
    share/bash-completion/completions/quillmor share/bash-completion/completions/vembro \
    share/quillmor/templates/mbr.ksy share/quillmor/templates/gpt.ksy share/quillmor/templates/fat.ksy \
    share/quillmor/templates/elf.ksy share/quillmor/templates/png.ksy share/quillmor/templates/zip.ksy \
    share/quillmor/templates/mz.ksy; do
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

# bash-completion finds each completion by its command's name, as it looks for one.
helpers=/usr/share/bash-completion/bash_completion
if [ -f "$helpers" ]; then
    for name in quillmor vembro; do
        loaded=$(XDG_DATA_DIRS="$root/x/share" bash -c '. "$1" && __load_completion "$2" && complete -p "$2"' \
            sh "$helpers" "$name" 2>&1) || fail "bash-completion does not load the installed $name: $loaded"
        [ "$loaded" = "complete -F _$name $name" ] || fail "the installed completion of $name: $loaded"
    done
else
    echo "bash-completion is not installed: its loading of the completions untried"
fi
