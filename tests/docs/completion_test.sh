#!/bin/bash
# The bash completion of both programs: each case gives the words as bash splits the line
# (COMP_WORDS, the last one the word at the cursor) and the replies the completion
# function leaves in COMPREPLY. Run with each file sourced alone, then, where
# bash-completion is installed, with its helpers and the files found by its own loader;
# last, where tmux is, a few lines typed into a real bash with Tab.
set -eu
source=$1
work=$(mktemp -d)
trap 'tmux -L "completion$$" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

# Sources of every spelling, other files, a directory with a source and a file, one with
# no source at all, and names that begin with a dash or hold a blank.
cd "$work"
mkdir fixture && cd fixture
touch a.a86 B.A86 c.8 data.bin notes.txt -- -x.bin "two words.a86"
mkdir src plain
touch src/m.a86 src/n.txt plain/PROG plain/x.asm
files="a.a86 B.A86 c.8 data.bin notes.txt 'two words.a86' src plain"
sources="a.a86 B.A86 c.8 'two words.a86' src plain"

# EXPECTED <- WORDS, both read as shell words; '' is an empty word at the cursor.
cases=$(
    cat <<EOF
d r $files <- quillmor ''
d data.bin <- quillmor d
- $files <- quillmor d ''
- $files <- quillmor D ''
$files <- quillmor r ''
<- quillmor d data.bin ''
<- quillmor d - ''
<- quillmor notes.txt ''
src/m.a86 src/n.txt <- quillmor src/
--help -h --version -V --compare -- <- quillmor -
--help --version --compare -- <- quillmor --
--compare --template -- <- quillmor notes.txt -
-s -l -a --color= --disasm --sum --fields --template - -- <- quillmor d -
--compare -s -l -a --color= --disasm --sum --fields --template - -- <- quillmor data.bin -
<- quillmor -- -x.bin --c
-s -l -a --color= --disasm --sum --fields --template <- quillmor d data.bin -
--color= <- quillmor d data.bin --c
<- quillmor r data.bin -
-l -a --color= --disasm --sum --fields --template - -- <- quillmor d -s 100 -
-s -a --disasm --sum --fields --template - -- <- quillmor d -l 20 --color = never -
-l -a --color= --disasm --sum --fields --template - -- <- quillmor d --start 100 -
-s -l --disasm --sum --fields --template - -- <- quillmor d --autoskip --color=never -
-s -l -a --disasm --sum --fields --template - -- <- quillmor d --color = always -
<- quillmor d -s ''
<- quillmor d -l ''
<- quillmor d -s1
auto always never <- quillmor d --color = ''
always <- quillmor d --color = al
never <- quillmor d data.bin --color = n
auto always never <- quillmor d --color ''
--sum <- quillmor d data.bin --s
16 32 64 <- quillmor d --disasm = ''
sha1 sha256 <- quillmor d --sum = sh
-s -l -a --color= --template - -- <- quillmor d --disasm -
-l -a --color= --template - -- <- quillmor d --sum = md5 -s 0 -
- $files <- quillmor d --disasm ''
mbr gpt fat elf png zip mz <- quillmor d --fields = ''
fat <- quillmor d data.bin --fields = f
-s -l -a --color= --template - -- <- quillmor d --fields=mbr -
-x.bin $files <- quillmor d --template ''
notes.txt <- quillmor notes.txt --template = n
<- quillmor r data.bin --t
-x.bin $files <- quillmor notes.txt --compare ''
notes.txt <- quillmor notes.txt --compare = n
<- quillmor --help ''
<- quillmor -V ''
-x.bin <- quillmor -- -
d r -x.bin $files <- quillmor -- ''
$sources <- vembro ''
a.a86 <- vembro a
B.A86 <- vembro B
src/m.a86 <- vembro src/
plain/PROG plain/x.asm <- vembro plain/
<- vembro "'*.a"
notes.txt <- vembro notes
--help --version --dry-run --jobs <- vembro -
<- vembro --jobs 4 --dry-run -n
--jobs <- vembro --dry-run -
--dry-run <- vembro --jobs 4 -
--dry-run <- vembro --jobs = 4 -
<- vembro --jobs = 4 --dry-run --
<- vembro --jobs ''
<- vembro --jobs = ''
$sources <- vembro --jobs = 8 ''
$sources <- vembro --dry-run --jobs 2 ''
<- vembro +
<- vembro --dry-run -n
$sources <- vembro +O ''
$sources <- vembro -n ''
$sources <- vembro '"+c +O"' ''
src/m.a86 <- vembro "'+c +O'" src/
<- vembro a.a86 ''
<- vembro +O a.a86 ''
EOF
)

# Prints, for each case that fails, the words, what came and what was expected.
run_cases() {
    local line got want
    local -a expected replies
    while IFS= read -r line; do
        eval "expected=(${line%%<- *})"
        eval "COMP_WORDS=(${line#*<- })"
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="${COMP_WORDS[*]}"
        COMP_POINT=${#COMP_LINE}
        read -r _ _ func _ < <(complete -p "${COMP_WORDS[0]}") ||
            { echo "no completion for ${COMP_WORDS[0]}"; continue; }
        COMPREPLY=()
        "$func" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        replies=("${COMPREPLY[@]}")
        got=$(printf '[%s]\n' "${replies[@]}" | sort)
        want=$(printf '[%s]\n' "${expected[@]}" | sort)
        [ "${#replies[@]}" = 0 ] && got=
        [ "${#expected[@]}" = 0 ] && want=
        [ "$got" = "$want" ] || echo "${line#*<- }: got $(echo "$got" | tr '\n' ' ')expected $(echo "$want" | tr '\n' ' ')"
    done <<<"$cases"
}

# The completion loaded each way: alone, and by bash-completion's loader from a
# completions directory under XDG_DATA_DIRS, as the installed files are found.
share=$work/share/bash-completion/completions
mkdir -p "$share"
cp "$source/completion/quillmor" "$source/completion/vembro" "$share/"
helpers=/usr/share/bash-completion/bash_completion
for way in alone bash-completion; do
    if [ "$way" = alone ]; then
        out=$(
            . "$source/completion/quillmor"
            . "$source/completion/vembro"
            run_cases 2>&1
        )
    else
        [ -f "$helpers" ] || { echo "bash-completion is not installed: its loader untried"; break; }
        out=$(
            # shellcheck disable=SC1090
            . "$helpers"
            XDG_DATA_DIRS=$work/share __load_completion quillmor || echo "quillmor not loaded"
            XDG_DATA_DIRS=$work/share __load_completion vembro || echo "vembro not loaded"
            run_cases 2>&1
        )
    fi
    [ -z "$out" ] || fail "completion, loaded $way:
$out"
done
# With '=' not a break character, a word with '=' is one word and is completed whole.
out=$(
    . "$source/completion/quillmor"
    . "$source/completion/vembro"
    COMP_WORDBREAKS=${COMP_WORDBREAKS//=/}
    cases='--color=always <- quillmor d --color=al
--compare=notes.txt <- quillmor notes.txt --compare=n
--dry-run <- vembro --jobs=3 --d'
    run_cases 2>&1
)
[ -z "$out" ] || fail "completion without '=' breaking words:
$out"

# A name with a line feed in it is one offer, not two.
mkdir "$work/lines" && touch "$work/lines/"$'line\nbreak.bin' "$work/lines/other.bin"
out=$(
    cd "$work/lines"
    . "$source/completion/quillmor"
    cases="\$'line\\nbreak.bin' <- quillmor li
d r \$'line\\nbreak.bin' other.bin <- quillmor ''
- \$'line\\nbreak.bin' other.bin <- quillmor d ''"
    run_cases 2>&1
)
[ -z "$out" ] || fail "completion of a name with a line feed:
$out"

# Typed into an interactive bash: the line as it stands after Tab.
command -v tmux >/dev/null || { echo "tmux is not installed: Tab in a real bash untried"; exit 0; }
sock=completion$$
printf '%s\n' "PS1='$ '" ". '$source/completion/quillmor'" ". '$source/completion/vembro'" \
    "cd '$work/fixture'" >"$work/rc"
tmux -L "$sock" -f /dev/null new-session -d -x 120 -y 10 \
    "env -i HOME='$work' TERM=xterm PATH='$PATH' INPUTRC=/dev/null bash --noprofile --rcfile '$work/rc' -i"
# A '#' typed after the Tab shows the blank after a whole word, or that none came.
for typed in "quillmor d --color=al|quillmor d --color=always #" \
    "quillmor tw|quillmor two\\ words.a86 #" \
    "vembro --jobs=2 sr|vembro --jobs=2 src/#" \
    "vembro pl|vembro plain/#" \
    "quillmor d -s 10 --col|quillmor d -s 10 --color=#"; do
    keys=${typed%%|*} want="\$ ${typed#*|}"
    tmux -L "$sock" send-keys C-u
    tmux -L "$sock" send-keys -l "$keys"
    tmux -L "$sock" send-keys Tab
    tmux -L "$sock" send-keys -l "#"
    shown=
    for _ in $(seq 50); do
        shown=$(tmux -L "$sock" capture-pane -p | grep '^\$ ' | tail -n 1)
        [ "$shown" = "$want" ] && break
        sleep 0.1
    done
    [ "$shown" = "$want" ] || fail "typed '$keys' and Tab: the line reads '$shown', not '$want'"
done
