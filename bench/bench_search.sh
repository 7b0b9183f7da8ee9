#!/usr/bin/env bash
# The editor's search for a pattern that stands only at the end of a 1 GiB file,
# against grep -F on the same file, in the same run. Best of three, file cached.
set -euo pipefail
: "${BENCH_BUILD:?}" "${BENCH_WORK:?}"
size_mib=${BENCH_SEARCH_MIB:-1024}
file=$BENCH_WORK/search.bin
marker=QUILLMOR-END-MARK
marker_hex=$(printf %s "$marker" | od -An -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//')

head -c $((size_mib * 1024 * 1024 - ${#marker})) /dev/urandom > "$file"
printf %s "$marker" >> "$file"
expected=$((size_mib * 1024 * 1024 - ${#marker}))
cat "$file" > /dev/null # into the page cache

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

ours=$(best_ms "$BENCH_BUILD/quillmor_search_bench" "$file" "$marker_hex")
[ "$(cat "$BENCH_WORK/search.out")" = "$expected" ] || { echo "search: wrong answer: $(cat "$BENCH_WORK/search.out")" >&2; exit 1; }
theirs=$(LC_ALL=C best_ms grep -a -F -b -o "$marker" "$file")
[ "$(cat "$BENCH_WORK/search.out")" = "$expected:$marker" ] || { echo "grep: unexpected answer" >&2; exit 1; }

mbps() { awk -v mib="$size_mib" -v ms="$1" 'BEGIN { printf "%.0f", mib * 1048576 / 1e6 / (ms / 1000) }'; }
echo "Search for a pattern at the end of a ${size_mib} MiB file (best of 3, file cached)"
printf '%-34s %10s %10s %14s\n' "program" "ms" "MB/s" "vs grep -F"
printf '%-34s %10d %10s %13sx\n' "quillmor (its own search)" "$ours" "$(mbps "$ours")" \
    "$(awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }')"
printf '%-34s %10d %10s %13sx\n' "grep -a -F -b -o (LC_ALL=C)" "$theirs" "$(mbps "$theirs")" "1.00"
rm -f "$file"
