#!/usr/bin/env bash
# The compare's scan (F9) against cmp on the same two files, in the same run, the median
# and range of BENCH_RUNS (default 5) runs of each taking turns, both files cached: 1 GiB
# of random bytes and a copy of it whose last byte differs.
set -euo pipefail
: "${BENCH_BUILD:?}" "${BENCH_WORK:?}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paired.sh"
runs=${BENCH_RUNS:-5}
size_mib=${BENCH_COMPARE_MIB:-1024}
bytes=$((size_mib * 1024 * 1024))

a=$BENCH_WORK/compare_a.bin
b=$BENCH_WORK/compare_b.bin
head -c "$bytes" /dev/urandom > "$a"
cp "$a" "$b"
last=$(tail -c 1 "$a" | od -An -tu1 | tr -d ' ')
printf "\\$(printf %03o $(((last + 1) % 256)))" | dd of="$b" bs=1 seek=$((bytes - 1)) conv=notrunc status=none
cat "$a" "$b" > /dev/null # into the page cache

ours=() theirs=()
for ((r = 0; r < runs; r++)); do
    ours+=("$(wall_ns "'$BENCH_BUILD/quillmor_compare_bench' '$a' '$b' > '$BENCH_WORK/compare.out'")")
    [ "$(cat "$BENCH_WORK/compare.out")" = $((bytes - 1)) ] ||
        { echo "compare: wrong answer: $(cat "$BENCH_WORK/compare.out")" >&2; exit 1; }
    theirs+=("$(wall_ns "LC_ALL=C cmp '$a' '$b' > '$BENCH_WORK/compare.out' || true")")
    grep -Eq "differ: (byte|char) $bytes," "$BENCH_WORK/compare.out" ||
        { echo "cmp: unexpected answer: $(cat "$BENCH_WORK/compare.out")" >&2; exit 1; }
done
mbps="$bytes * 1000 / x"
echo "Compare two files of ${size_mib} MiB that differ in their last byte (median [range] of $runs)"
printf '%-30s %-22s %-22s %s\n' "program" "ms" "MB/s (of one file)" "vs cmp (its time / ours)"
printf '%-30s %-22s %-22s %s\n' "quillmor (F9's scan)" "$(figure "%.1f" "x / 1e6" "${ours[@]}")" \
    "$(figure "%.0f" "$mbps" "${ours[@]}")" "$(ratio_figure "${theirs[@]}" -- "${ours[@]}")"
printf '%-30s %-22s %-22s %s\n' "cmp (LC_ALL=C)" "$(figure "%.1f" "x / 1e6" "${theirs[@]}")" \
    "$(figure "%.0f" "$mbps" "${theirs[@]}")" "1"
rm -f "$a" "$b" "$BENCH_WORK/compare.out"
