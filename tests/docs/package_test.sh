#!/bin/sh
# make deb's package: built by CPack from this build, lintian finds nothing in it, it
# names itself, its version and architecture and the libraries it needs, apt-get would
# install it, and unpacked into an empty root its programs run, hardened, and its
# manual pages, bash completions, copyright file and changelog are there.
set -eu
build=$1 source=$2 hardened=${3:-ON}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb)
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = quillmor-vembro ] || fail "Package: $(field Package)"
version=$("$build/quillmor" --version | sed 's/^QUILLMOR V//')
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the program says $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "Architecture: $(field Architecture)"
# The package that holds the ncursesw library the editor is linked with must be a dependency.
lib=$(ldd "$build/quillmor" | awk '/libncursesw/ { print $1 }')
owner=$(dpkg -S "*/$lib" | head -n 1 | sed 's/[:,].*//')
[ -n "$owner" ] || fail "no package holds $lib"
depends=$(field Depends)
case ", $depends" in
*", $owner "* | *", $owner,"* | *", $owner") ;;
*) fail "Depends: $depends; lacks $owner" ;;
esac
# So must the packages of Capstone and libcrypto, which the editor opens when first needed
# and so does not link: the libraries the build found.
for var in CAPSTONE_FILE LIBCRYPTO_FILE; do
    lib=$(sed -n "s/^$var:[A-Z]*=//p" "$build/CMakeCache.txt")
    [ -n "$lib" ] || fail "the build names no $var"
    owner=$(dpkg -S "$(readlink -f "$lib")" | head -n 1 | sed 's/[:,].*//')
    case ", $depends" in
    *", $owner "* | *", $owner,"* | *", $owner") ;;
    *) fail "Depends: $depends; lacks $owner (for $lib)" ;;
    esac
done
dpkg-deb --info "$deb" | grep -q "^ Package: quillmor-vembro" || fail "dpkg-deb --info"
[ "$(dpkg-parsechangelog -l "$source/packaging/changelog" -S Version)" = "$version" ] ||
    fail "packaging/changelog does not begin with version $version"
apt-get install --simulate "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get would not install the package"; }

# Every tag fails, the pedantic and informational ones too. Accepted, each with its
# reason: none in the package's own build; in a sanitizer build, which is never
# packaged and cannot be hardened as well, the hardening tags.
accepted=
[ "$hardened" = ON ] || accepted="--suppress-tags \
hardening-no-bindnow,hardening-no-fortify-functions,hardening-no-pie,hardening-no-relro"
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup-deps.sh)"
# shellcheck disable=SC2086 # $accepted is the option and its word, or nothing
lintian --fail-on error,warning,info,pedantic --display-info --pedantic $accepted "$deb" \
    >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian rejects the package"; }

dpkg-deb -x "$deb" "$work/root"
bin=$work/root/usr/bin
[ "$("$bin/quillmor" --version)" = "QUILLMOR V$version" ] || fail "unpacked quillmor --version"
"$bin/quillmor" d "$source/samples/sample.bin" >"$work/dump"
"$build/quillmor" d "$source/samples/sample.bin" | cmp -s - "$work/dump" ||
    fail "the unpacked quillmor dumps the sample differently"
head -n 1 "$work/dump" | grep -q "^File: .*sample.bin    Size: 25Eh Bytes$" ||
    fail "dump: $(head -n 1 "$work/dump")"
status=0
LC_ALL=C.UTF-8 "$bin/vembro" >"$work/usage" </dev/null || status=$?
[ "$status" = 1 ] || fail "unpacked vembro without arguments: status $status"
head -n 1 "$work/usage" | grep -q "^VEMBRO V1.01  Make-Utility" || fail "vembro usage: $(head -n 1 "$work/usage")"
LC_ALL=C.UTF-8 "$bin/vembro" --help >"$work/help" </dev/null || fail "unpacked vembro --help: status $?"
# --help is the usage text and the lines on VEMBRO's own words after it, as the build says them.
head -c "$(wc -c <"$work/usage")" "$work/help" | cmp -s - "$work/usage" ||
    fail "unpacked vembro --help does not begin with its usage text"
LC_ALL=C.UTF-8 "$build/vembro" --help </dev/null | cmp -s - "$work/help" ||
    fail "unpacked vembro --help differs from the build's: $(tail -n +18 "$work/help")"
[ "$("$bin/vembro" --version)" = "$("$build/vembro" --version)" ] ||
    fail "unpacked vembro --version: $("$bin/vembro" --version)"
# lintian checks relro, bindnow, PIE and the fortified functions, but not the stack
# protector.
for program in quillmor vembro; do
    [ "$hardened" = ON ] || break
    nm -D "$bin/$program" | grep -q " U __stack_chk_fail" ||
        fail "the packaged $program is built without the stack protector"
done
doc=$work/root/usr/share/doc/quillmor-vembro
zcat "$doc/changelog.gz" | cmp -s - "$source/packaging/changelog" ||
    fail "the package's changelog.gz differs from packaging/changelog"
holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
[ -n "$holder" ] && grep -qxF "Copyright: $holder" "$doc/copyright" ||
    fail "the copyright file does not name LICENSE's holder, $holder: $(cat "$doc/copyright")"
sed -n '/^Permission/,$p' "$source/LICENSE" >"$work/terms"
# The terms are the copyright file's last paragraph, each line indented one blank.
sed -n '/^License: Expat$/h; //!H; ${x; p}' "$doc/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' |
    cmp -s - "$work/terms" || fail "the copyright file's licence differs from LICENSE"
for page in quillmor vembro; do
    zcat "$work/root/usr/share/man/man1/$page.1.gz" | cmp -s - "$source/man/$page.1" ||
        fail "the package's $page.1 differs from man/$page.1"
done
for ksy in "$source"/templates/*.ksy; do
    cmp -s "$work/root/usr/share/quillmor/templates/${ksy##*/}" "$ksy" ||
        fail "the package's template ${ksy##*/} differs from templates/${ksy##*/}, or is missing"
done
for name in quillmor vembro; do
    file=$work/root/usr/share/bash-completion/completions/$name
    cmp -s "$file" "$source/completion/$name" ||
        fail "the package's completion of $name differs from completion/$name, or is missing"
    [ "$(stat -c %a "$file")" = 644 ] || fail "the package's completion of $name has mode $(stat -c %a "$file")"
done
