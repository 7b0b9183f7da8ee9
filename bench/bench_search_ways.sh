#!/usr/bin/env bash
# The editor's search backward and without case, each beside the forward search with case
# in the same run, the median and range of BENCH_RUNS (default 5) runs taking turns, file
# cached: one file of 1 GiB of random bytes with one pattern at its start and another at
# its end. Backward from the end to the pattern at the start, against forward from offset
# 1 to the one at the end; and the same forward search without case (~), which compares
# letters by another rule.
set -euo pipefail
: "${BENCH_BUILD:?}" "${BENCH_WORK:?}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paired.sh"
runs=${BENCH_RUNS:-5}
size_mib=${BENCH_SEARCH_MIB:-1024}
bytes=$((size_mib * 1024 * 1024))
search=$BENCH_BUILD/quillmor_search_bench
hex_of() { printf %s "$1" | od -An -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//'; }

file=$BENCH_WORK/search_ways.bin
first=QUILLMOR-START-MARK
last=QUILLMOR-END-MARK
{
    printf %s "$first"
    head -c $((bytes - ${#first} - ${#last})) /dev/urandom
    printf %s "$last"
} > "$file"
cat "$file" > /dev/null # into the page cache

# name command expected: one timed run, its answer checked.
timed() {
    local ns
    ns=$(wall_ns "$2 > '$BENCH_WORK/ways.out'")
    [ "$(cat "$BENCH_WORK/ways.out")" = "$3" ] ||
        { echo "$1: wrong answer: $(cat "$BENCH_WORK/ways.out")" >&2; exit 1; }
    echo "$ns"
}
forward=() backward=() nocase=()
for ((r = 0; r < runs; r++)); do
    forward+=("$(timed forward "'$search' '$file' $(hex_of "$last")" $((bytes - ${#last})))")
    backward+=("$(timed backward "'$search' '$file' $(hex_of "$first") back" 0)")
    nocase+=("$(timed nocase "'$search' '$file' $(hex_of "quillmor-end-mark") nocase" $((bytes - ${#last})))")
done
mbps="$bytes * 1000 / x"
echo "Search backward and without case in ${size_mib} MiB of random bytes (median [range] of $runs)"
printf '%-44s %-22s %-22s %s\n' "search" "ms" "MB/s" "vs forward (its time / ours)"
printf '%-44s %-22s %-22s %s\n' "backward from the end, pattern at the start" \
    "$(figure "%.1f" "x / 1e6" "${backward[@]}")" "$(figure "%.0f" "$mbps" "${backward[@]}")" \
    "$(ratio_figure "${forward[@]}" -- "${backward[@]}")"
printf '%-44s %-22s %-22s %s\n' "without case (~), pattern at the end" \
    "$(figure "%.1f" "x / 1e6" "${nocase[@]}")" "$(figure "%.0f" "$mbps" "${nocase[@]}")" \
    "$(ratio_figure "${forward[@]}" -- "${nocase[@]}")"
printf '%-44s %-22s %-22s %s\n' "forward, pattern at the end (the peer)" \
    "$(figure "%.1f" "x / 1e6" "${forward[@]}")" "$(figure "%.0f" "$mbps" "${forward[@]}")" "1"
rm -f "$file" "$BENCH_WORK/ways.out"
