#!/usr/bin/env bash
# The editor's search against grep -F on the same file, in the same run, the median and
# range of BENCH_RUNS (default 5) runs of each taking turns, file cached: a random pattern
# at the end of 1 GiB of random bytes, AAAABA at the end of 1 GiB of As with a line feed
# every 4 KiB (so that grep's lines stay short), and a pattern at the end of a 6 GiB file
# of holes, against grep -F -c, which skips holes too (without -a). Beside them the limit for reading
# the file, cat FILE > /dev/null.
set -euo pipefail
: "${BENCH_BUILD:?}" "${BENCH_WORK:?}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paired.sh"
runs=${BENCH_RUNS:-5}
size_mib=${BENCH_SEARCH_MIB:-1024}
bytes=$((size_mib * 1024 * 1024))

one_ns() { # command...: the wall time of one run in nanoseconds, its output kept
    local t0
    t0=$(date +%s%N)
    "$@" > "$BENCH_WORK/search.out"
    echo $(($(date +%s%N) - t0))
}
hex_of() { printf %s "$1" | od -An -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }'; }

# file marker peer: times ours, the peer and cat on the file, runs taking turns, checks
# both answers, prints rows; peer is "-o" (grep -a -F -b -o) or "-c" (grep -F -c).
measure() {
    local file=$1 marker=$2 peer=$3 size expected
    size=$(stat -c %s "$file")
    expected=$((size - ${#2}))
    cat "$file" > /dev/null # into the page cache
    local ours=() theirs=() limit=()
    local grep_args=(-a -F -b -o)
    [ "$peer" = "-c" ] && grep_args=(-F -c) # as a user would count; it skips holes
    for ((r = 0; r < runs; r++)); do
        ours+=("$(one_ns "$BENCH_BUILD/quillmor_search_bench" "$file" "$(hex_of "$marker")")")
        [ "$(cat "$BENCH_WORK/search.out")" = "$expected" ] ||
            { echo "search: wrong answer: $(cat "$BENCH_WORK/search.out")" >&2; exit 1; }
        theirs+=("$(LC_ALL=C one_ns grep "${grep_args[@]}" "$marker" "$file")")
        local grep_want="$expected:$marker"
        [ "$peer" = "-c" ] && grep_want=1
        [ "$(cat "$BENCH_WORK/search.out")" = "$grep_want" ] ||
            { echo "grep: unexpected answer" >&2; exit 1; }
        limit+=("$(one_ns sh -c 'cat "$1" > /dev/null' cat "$file")")
    done
    local mbps="$size * 1000 / x"
    printf '%-30s %-22s %-22s %s\n' "quillmor (its own search)" "$(figure "%.1f" "x / 1e6" "${ours[@]}")" \
        "$(figure "%.0f" "$mbps" "${ours[@]}")" "$(ratio_figure "${theirs[@]}" -- "${ours[@]}")"
    printf '%-30s %-22s %-22s %s\n' "grep ${grep_args[*]} (LC_ALL=C)" "$(figure "%.1f" "x / 1e6" "${theirs[@]}")" \
        "$(figure "%.0f" "$mbps" "${theirs[@]}")" "1"
    printf '%-30s %-22s %-22s %s\n' "cat FILE > /dev/null (limit)" "$(figure "%.1f" "x / 1e6" "${limit[@]}")" \
        "$(figure "%.0f" "$mbps" "${limit[@]}")" "-"
    stats "${ours[@]}" | awk '{ print $1 }' > "$BENCH_WORK/search.ms"
}
columns() { printf '%-30s %-22s %-22s %s\n' "program" "ms" "MB/s" "vs grep (its time / ours)"; }

file=$BENCH_WORK/search.bin
marker=QUILLMOR-END-MARK
head -c $((bytes - ${#marker})) /dev/urandom > "$file"
printf %s "$marker" >> "$file"
echo "Search for $marker at the end of ${size_mib} MiB of random bytes (median [range] of $runs)"
columns
measure "$file" "$marker" -o
random_ms=$(cat "$BENCH_WORK/search.ms")

# As in lines of 4 KiB, the last line ending in the pattern instead of its line feed.
marker=AAAABA
aline=$(head -c 4095 /dev/zero | tr '\0' A)
{ yes "$aline" || true; } | head -c $((bytes - 4096)) > "$file" # yes ends on the closed pipe
{ head -c $((4096 - ${#marker})) /dev/zero | tr '\0' A; printf %s "$marker"; } >> "$file"
[ "$(stat -c %s "$file")" -eq "$bytes" ] || { echo "search: the As file came out wrong" >&2; exit 1; }
echo
echo "Search for $marker at the end of ${size_mib} MiB of As, a line feed every 4 KiB (median [range] of $runs)"
columns
measure "$file" "$marker" -o
common_ms=$(cat "$BENCH_WORK/search.ms")
echo "AAAABA in As against the random pattern: $(ratio "$common_ms" "$random_ms")x its time"
rm -f "$file"

# Holes, and the marker in the last block.
marker=QUILLMOR-END-MARK
truncate -s $((6 << 30)) "$file"
printf %s "$marker" | dd of="$file" bs=1 seek=$(((6 << 30) - ${#marker})) conv=notrunc status=none
echo
echo "Search for $marker at the end of a 6 GiB file of holes (median [range] of $runs)"
columns
measure "$file" "$marker" -c
rm -f "$file" "$BENCH_WORK/search.ms"
