#!/bin/sh
# The README's picture: scripts/screenshot-svg.sh still renders the editor's screen on
# the sample, as well-formed SVG whose rows hold the sample's first bytes, and
# doc/screen.svg is that screen as the editor shows it now.
set -eu
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

bash "$source/scripts/screenshot-svg.sh" "$build/quillmor" >"$work/screen.svg" ||
    fail "scripts/screenshot-svg.sh failed"
command -v xmllint >/dev/null || fail "xmllint is not installed (scripts/setup-deps.sh)"
xmllint --noout "$work/screen.svg" || fail "the picture is not well-formed XML"
[ "$(grep -c '<text ' "$work/screen.svg")" = 25 ] || fail "the picture has not 25 rows"

# The hex pane's first row as the dump writes it: "51 55 49 ... 20".
first=$("$build/quillmor" d "$source/samples/sample.bin" | sed -n '5s/^000000  \(.\{47\}\).*/\1/p')
[ -n "$first" ] || fail "the dump of the sample has no row 000000"
sed 's/<[^>]*>//g' "$work/screen.svg" | grep -q "000000  .* $first" ||
    fail "no row of the picture holds 000000 and $first"

cmp -s "$work/screen.svg" "$source/doc/screen.svg" ||
    fail "doc/screen.svg is not the screen the editor shows now; make it again with" \
        "bash scripts/screenshot-svg.sh > doc/screen.svg"
