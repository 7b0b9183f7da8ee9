#!/usr/bin/env bash
# The README's picture of the editor: QUILLMOR on a copy of samples/sample.bin in an
# 80 x 25 tmux pane, its screen as tmux holds it (capture-pane -e: the characters and
# their colours, and the cursor's cell), drawn as an SVG on standard output.
#   bash scripts/screenshot-svg.sh [QUILLMOR] > doc/screen.svg     (default build/quillmor)
# Colours are the PC's 16, as the program means them; the cursor is a block, as the
# editor sets it.
set -euo pipefail
export LC_ALL=C.UTF-8 # the glyphs are counted as characters, not bytes
root=$(cd "$(dirname "$0")/.." && pwd)
quillmor=$(realpath "${1:-$root/build/quillmor}")
[ -x "$quillmor" ] || { echo "screenshot-svg: no program $quillmor (make first)" >&2; exit 1; }
command -v tmux >/dev/null || { echo "screenshot-svg: tmux is not installed" >&2; exit 1; }

cols=80 rows=25
work=$(mktemp -d)
socket=quillmor-screenshot-$$
tmux_() { tmux -u -L "$socket" "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$root/samples/sample.bin" "$work/sample.bin"
printf 'set -g status off\nset -g escape-time 0\n' >"$work/tmux.conf"
(cd "$work" && tmux_ -f "$work/tmux.conf" new-session -d -s shot -x $cols -y $rows \
    -e LC_ALL=C.UTF-8 -e LANG=C.UTF-8 "$quillmor sample.bin")

# Drawn once the frame's last row and the file's name are up, and two looks agree.
screen= last=
for ((i = 0; i < 100; i++)); do
    sleep 0.05
    screen=$(tmux_ capture-pane -p -e -N -t shot)
    if [[ $screen == *SAMPLE.BIN*╝* && $screen == "$last" ]]; then break; fi
    last=$screen
    [ $i -lt 99 ] || { echo "screenshot-svg: the editor did not draw its screen" >&2; exit 1; }
done
read -r cursor_x cursor_y <<<"$(tmux_ display -p -t shot '#{cursor_x} #{cursor_y}')"

# The PC's colours in its order (0 black, 1 blue, ... 15 white); ANSI's order differs.
pc=(000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA
    555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF)
ansi_to_pc=(0 4 2 6 1 5 3 7)
colour() { echo "#${pc[$1]}"; } # PC colour number -> #RRGGBB

# The SGR parameters tmux writes for what the editor uses: 0, bold, reverse, the 8
# colours, their bright forms and the 256-colour ones below 16.
fg=7 bg=0 bold=0 reverse=0
sgr() {
    local -a p
    IFS=';' read -r -a p <<<"${1:-0}"
    local i=0 n
    while [ $i -lt ${#p[@]} ]; do
        n=${p[i]:-0}
        case $n in
        0) fg=7 bg=0 bold=0 reverse=0 ;;
        1) bold=1 ;;
        22) bold=0 ;;
        7) reverse=1 ;;
        27) reverse=0 ;;
        3[0-7]) fg=${ansi_to_pc[n - 30]} ;;
        39) fg=7 ;;
        4[0-7]) bg=${ansi_to_pc[n - 40]} ;;
        49) bg=0 ;;
        9[0-7]) fg=$((ansi_to_pc[n - 90] + 8)) ;;
        10[0-7]) bg=$((ansi_to_pc[n - 100] + 8)) ;;
        38 | 48)
            if [ "${p[i + 1]:-}" = 5 ] && [ "${p[i + 2]:-16}" -lt 16 ]; then
                local c=${p[i + 2]}
                c=$((ansi_to_pc[c % 8] + c / 8 * 8))
                if [ "$n" = 38 ]; then fg=$c; else bg=$c; fi
            fi
            i=$((i + 2))
            ;;
        esac
        i=$((i + 1))
    done
}

xml_text() { # the text with &, < and > escaped
    local t=${1//&/&amp;}
    t=${t//</&lt;}
    printf '%s' "${t//>/&gt;}"
}

# A cell, in pixels: DejaVu Sans Mono at 16.6 px is 10 px wide, so that a renderer
# that places the characters by the font (librsvg) agrees with one that takes the x
# of each (a browser).
cw=10 ch=20
cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="$((cols * cw))" height="$((rows * ch))" viewBox="0 0 $((cols * cw)) $((rows * ch))" font-family="'DejaVu Sans Mono', 'Liberation Mono', Menlo, Consolas, monospace" font-size="16.6">
<title>QUILLMOR editing samples/sample.bin in an 80 x 25 terminal</title>
<rect width="100%" height="100%" fill="$(colour 0)"/>
EOF

# Each row: its cells' characters and colours, then one rectangle and one run of
# text for every stretch of cells alike. Every character is placed at its own cell.
row=0
while IFS= read -r line || [ -n "$line" ]; do
    [ $row -lt $rows ] || break
    chars=() fgs=() bgs=()
    rest=$line
    while [ -n "$rest" ]; do
        if [[ $rest =~ ^$'\e'\[([0-9\;]*)m(.*)$ ]]; then
            sgr "${BASH_REMATCH[1]}"
            rest=${BASH_REMATCH[2]}
            continue
        fi
        if [[ $rest =~ ^$'\e'[^a-zA-Z]*[a-zA-Z](.*)$ ]]; then # any other sequence
            rest=${BASH_REMATCH[1]}
            continue
        fi
        f=$fg b=$bg
        [ $bold = 0 ] || [ "$f" -ge 8 ] || f=$((f + 8))
        [ $reverse = 0 ] || { t=$f f=$b b=$t; }
        chars+=("${rest:0:1}") fgs+=("$f") bgs+=("$b")
        rest=${rest:1}
    done
    while [ ${#chars[@]} -lt $cols ]; do chars+=(" ") fgs+=("$fg") bgs+=("$bg"); done
    if [ "$row" = "$cursor_y" ] && [ "$cursor_x" -lt $cols ]; then
        t=${fgs[cursor_x]} fgs[cursor_x]=${bgs[cursor_x]} bgs[cursor_x]=$t
    fi

    y=$((row * ch)) base=$((row * ch + 15))
    rects= text= xs= run= start=0
    for ((c = 0; c <= cols; c++)); do
        if [ $c -lt $cols ] && [ $c -gt $start ] && [ "${fgs[c]}/${bgs[c]}" = "${fgs[start]}/${bgs[start]}" ]; then
            run+=${chars[c]}
            continue
        fi
        if [ $c -gt 0 ]; then
            [ "${bgs[start]}" = 0 ] ||
                rects+="<rect x=\"$((start * cw))\" y=\"$y\" width=\"$(((c - start) * cw))\" height=\"$ch\" fill=\"$(colour "${bgs[start]}")\"/>"$'\n'
            text+="<tspan fill=\"$(colour "${fgs[start]}")\">$(xml_text "$run")</tspan>"
        fi
        [ $c -lt $cols ] || break
        start=$c run=${chars[c]}
    done
    for ((c = 0; c < cols; c++)); do xs+="${xs:+ }$((c * cw))"; done
    printf '%s<text x="%s" y="%d" xml:space="preserve">%s</text>\n' "$rects" "$xs" "$base" "$text"
    row=$((row + 1))
done <<<"$screen"
echo "</svg>"
