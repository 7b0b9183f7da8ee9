#!/usr/bin/env bash
# The editor's search (quillmor_search_bench, the code F2 and F3 run) against ripgrep on
# the same file in memory, the median and range of BENCH_RUNS (default 5) rounds whose
# runs take turns: on one processor against rg -j1 -a -F -c (-i for the search without
# case), forward, backward (Shift-F3, from the end to the only occurrence at the start)
# and without case (~) in 1 GiB of random bytes, and forward for AAAABA at the end of
# 1 GiB of As with a line feed every 4 KiB; then on every processor this run may use
# against the same rg, against cat FILE > /dev/null (the limit) and against ours on one
# processor, in wall time and in processor time; and on the first two processors against
# ours on the first one. Files in /dev/shm where the machine has it (BENCH_SEARCH_DIR).
set -euo pipefail
: "${BENCH_BUILD:?}" "${BENCH_WORK:?}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paired.sh"
runs=${BENCH_RUNS:-5}
size_mib=${BENCH_SEARCH_MIB:-1024}
bytes=$((size_mib * 1024 * 1024))
search=$BENCH_BUILD/quillmor_search_bench
command -v rg > /dev/null || { echo "search against ripgrep: rg is missing (make setup)" >&2; exit 1; }

place=${BENCH_SEARCH_DIR:-/dev/shm}
[ -d "$place" ] && [ -w "$place" ] || place=$BENCH_WORK
work=$(mktemp -d "$place/quillmor-search-XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/search.bin

mapfile -t cpus < <(usable_cpus)
one=${cpus[0]}
two=${cpus[0]}${cpus[1]:+,${cpus[1]}}
hex_of() { printf %s "$1" | od -An -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//'; }

# name expected command...: one run, its answer checked; prints "cpu wall" in ns.
timed() {
    local name=$1 expected=$2 t
    shift 2
    t=$(cpu_wall_ns "{ $*; } > '$work/out' 2>&1; true")
    [ "$(cat "$work/out")" = "$expected" ] ||
        { echo "search against ripgrep: $name: wrong answer: $(head -c 200 "$work/out")" >&2; exit 1; }
    echo "$t"
}
walls() { for x in "$@"; do echo "${x#* }"; done; } # the wall times of "cpu wall" pairs
cpus_of() { for x in "$@"; do echo "${x% *}"; done; }
row() { printf '%-48s %-22s %s\n' "$@"; }
ms() { figure "%.1f" "x / 1e6" "$@"; }

# label ours_cmd ours_want peer_cmd peer_want: rounds of ours and the peer on one
# processor by turns, then ours on every processor, on two, and cat; prints the rows.
compare() {
    local label=$1 ours=$2 want=$3 peer=$4 peer_want=$5
    local o1=() p1=() all=() o2=() lim=()
    timed "$label, ours" "$want" $ours > /dev/null # the first run after the file was made
    timed "$label, rg" "$peer_want" $peer > /dev/null # pays for its pages: not counted
    for ((r = 0; r < runs; r++)); do
        o1+=("$(timed "$label, ours on one" "$want" taskset -c "$one" $ours)")
        p1+=("$(timed "$label, rg" "$peer_want" taskset -c "$one" $peer)")
        all+=("$(timed "$label, ours on all" "$want" $ours)")
        o2+=("$(timed "$label, ours on two" "$want" taskset -c "$two" $ours)")
        lim+=("$(timed "$label, cat" "" "cat '$file' > /dev/null")")
    done
    mapfile -t w1 < <(walls "${o1[@]}")
    mapfile -t wp < <(walls "${p1[@]}")
    mapfile -t wa < <(walls "${all[@]}")
    mapfile -t w2 < <(walls "${o2[@]}")
    mapfile -t wl < <(walls "${lim[@]}")
    mapfile -t c1 < <(cpus_of "${o1[@]}")
    mapfile -t ca < <(cpus_of "${all[@]}")
    echo "$label (median [range] of $runs; ${#cpus[@]} processors, one is $one, two are $two)"
    row "run" "wall ms" "ratio"
    row "ours, one processor" "$(ms "${w1[@]}")" "$(ratio_figure "${w1[@]}" -- "${wp[@]}") of rg's time (aim <= 1.0)"
    row "${peer%% *} -j1 ... (one processor)" "$(ms "${wp[@]}")" "1"
    row "ours, on the ${#cpus[@]} processors allowed" "$(ms "${wa[@]}")" "$(ratio_figure "${wa[@]}" -- "${wp[@]}") of rg's time (aim <= 0.5)"
    row "" "" "$(ratio_figure "${wa[@]}" -- "${wl[@]}") of cat's time (aim <= 1.5)"
    row "  processor time, every / one" "$(ms "${ca[@]}")" "$(ratio_figure "${ca[@]}" -- "${c1[@]}") (aim <= 1.3)"
    row "ours, two processors" "$(ms "${w2[@]}")" "$(ratio_figure "${w1[@]}" -- "${w2[@]}") faster than one (aim >= 1.6)"
    row "cat FILE > /dev/null (the limit)" "$(ms "${wl[@]}")" "-"
    echo
}

first=QUILLMOR-START-MARK
last=QUILLMOR-END-MARK
{
    printf %s "$first"
    head -c $((bytes - ${#first} - ${#last})) /dev/urandom
    printf %s "$last"
} > "$file"
compare "Forward for $last at the end of ${size_mib} MiB of random bytes" \
    "$search $file $(hex_of "$last")" $((bytes - ${#last})) \
    "rg -j1 -a -F -c $last $file" 1
compare "Backward (Shift-F3) from the end for $first at the start" \
    "$search $file $(hex_of "$first") back" 0 \
    "rg -j1 -a -F -c $first $file" 1
compare "Without case (~) for quillmor-end-mark, at the end" \
    "$search $file $(hex_of quillmor-end-mark) nocase" $((bytes - ${#last})) \
    "rg -j1 -a -F -i -c quillmor-end-mark $file" 1
rm -f "$file"

# As in lines of 4 KiB, the last line ending in the pattern instead of its line feed.
marker=AAAABA
aline=$(head -c 4095 /dev/zero | tr '\0' A)
{ yes "$aline" || true; } | head -c $((bytes - 4096)) > "$file" # yes ends on the closed pipe
{ head -c $((4096 - ${#marker})) /dev/zero | tr '\0' A; printf %s "$marker"; } >> "$file"
compare "Forward for $marker at the end of ${size_mib} MiB of As, a line feed every 4 KiB" \
    "$search $file $(hex_of "$marker")" $((bytes - ${#marker})) \
    "rg -j1 -a -F -c $marker $file" 1
rm -f "$file"
