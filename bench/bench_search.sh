#!/usr/bin/env bash
# The editor's search against grep -F on the same file, in the same run, best of three,
# file cached: a random pattern at the end of 1 GiB of random bytes, and AAAABA at the
# end of 1 GiB of As with a line feed every 4 KiB (so that grep's lines stay short).
# Beside them the limit for reading the file, cat FILE > /dev/null.
set -euo pipefail
: "${BENCH_BUILD:?}" "${BENCH_WORK:?}"
size_mib=${BENCH_SEARCH_MIB:-1024}
bytes=$((size_mib * 1024 * 1024))

best_ms() { # command...: prints the best wall time of three runs, in milliseconds
    local best=
    for _ in 1 2 3; do
        local t0 t1
        t0=$(date +%s%N)
        "$@" > "$BENCH_WORK/search.out"
        t1=$(date +%s%N)
        local ms=$(( (t1 - t0) / 1000000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}
hex_of() { printf %s "$1" | od -An -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//'; }
mbps() { awk -v b="$bytes" -v ms="$1" 'BEGIN { printf "%.0f", b / 1e6 / ((ms > 0 ? ms : 1) / 1000) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }'; }

# file marker: times ours, grep and cat on the file, checks both answers, prints rows.
measure() {
    local file=$1 marker=$2 expected=$((bytes - ${#2}))
    cat "$file" > /dev/null # into the page cache
    local ours theirs limit
    ours=$(best_ms "$BENCH_BUILD/quillmor_search_bench" "$file" "$(hex_of "$marker")")
    [ "$(cat "$BENCH_WORK/search.out")" = "$expected" ] ||
        { echo "search: wrong answer: $(cat "$BENCH_WORK/search.out")" >&2; exit 1; }
    theirs=$(LC_ALL=C best_ms grep -a -F -b -o "$marker" "$file")
    [ "$(cat "$BENCH_WORK/search.out")" = "$expected:$marker" ] ||
        { echo "grep: unexpected answer" >&2; exit 1; }
    limit=$(best_ms sh -c 'cat "$1" > /dev/null' cat "$file")
    printf '%-34s %10d %10s %13sx\n' "quillmor (its own search)" "$ours" "$(mbps "$ours")" \
        "$(ratio "$theirs" "$ours")"
    printf '%-34s %10d %10s %13sx\n' "grep -a -F -b -o (LC_ALL=C)" "$theirs" "$(mbps "$theirs")" "1.00"
    printf '%-34s %10d %10s %14s\n' "cat FILE > /dev/null (the limit)" "$limit" "$(mbps "$limit")" "-"
    echo "$ours" > "$BENCH_WORK/search.ms"
}

file=$BENCH_WORK/search.bin
marker=QUILLMOR-END-MARK
head -c $((bytes - ${#marker})) /dev/urandom > "$file"
printf %s "$marker" >> "$file"
echo "Search for $marker at the end of ${size_mib} MiB of random bytes (best of 3, file cached)"
printf '%-34s %10s %10s %14s\n' "program" "ms" "MB/s" "vs grep -F"
measure "$file" "$marker"
random_ms=$(cat "$BENCH_WORK/search.ms")

# As in lines of 4 KiB, the last line ending in the pattern instead of its line feed.
marker=AAAABA
aline=$(head -c 4095 /dev/zero | tr '\0' A)
{ yes "$aline" || true; } | head -c $((bytes - 4096)) > "$file" # yes ends on the closed pipe
{ head -c $((4096 - ${#marker})) /dev/zero | tr '\0' A; printf %s "$marker"; } >> "$file"
[ "$(stat -c %s "$file")" -eq "$bytes" ] || { echo "search: the As file came out wrong" >&2; exit 1; }
echo
echo "Search for $marker at the end of ${size_mib} MiB of As, a line feed every 4 KiB (best of 3)"
printf '%-34s %10s %10s %14s\n' "program" "ms" "MB/s" "vs grep -F"
measure "$file" "$marker"
common_ms=$(cat "$BENCH_WORK/search.ms")
echo "AAAABA in As against the random pattern: $(ratio "$common_ms" "$random_ms")x its time"
rm -f "$file" "$BENCH_WORK/search.ms"
