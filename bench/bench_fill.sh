#!/usr/bin/env bash
# The editor's fill (Alt-F) of 1 GiB against dd writing the same bytes over the same file,
# in the same run, the median and range of BENCH_RUNS (default 5) rounds taking turns:
# ours (written in blocks, each synced, read back and compared), dd conv=notrunc bs=1M
# (written into the page cache, not synced: the aim's peer), and dd conv=notrunc,fsync
# bs=1M (the same bytes made durable, as ours are). Every run starts from a file whose
# pages were written out, so that none pays for another's writing.
set -euo pipefail
: "${BENCH_BUILD:?}" "${BENCH_WORK:?}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paired.sh"
runs=${BENCH_RUNS:-5}
size_mib=${BENCH_FILL_MIB:-1024}
bytes=$((size_mib * 1024 * 1024))

# In memory (/dev/shm) where the machine has it, as the other file benchmarks run: there
# the sync costs nothing and the figure is the fill's own work; on a disk both would wait
# for the device, ours for every block (BENCH_FILL_DIR chooses the place).
place=${BENCH_FILL_DIR:-/dev/shm}
[ -d "$place" ] && [ -w "$place" ] || place=$BENCH_WORK
work=$(mktemp -d "$place/quillmor-fill-XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/fill.bin
head -c "$bytes" /dev/urandom > "$file"
sync "$file"
settled() { sync "$file"; } # the last run's pages on disk, outside the timing

ours=() dd_cache=() dd_sync=()
for ((r = 0; r < runs; r++)); do
    settled
    ours+=("$(wall_ns "'$BENCH_BUILD/quillmor_fill_bench' '$file' 0 $(printf %x $bytes) 00 > '$work/fill.out'")")
    [ "$(cat "$work/fill.out")" = filled ] || { echo "fill: $(cat "$work/fill.out")" >&2; exit 1; }
    cmp -s -n "$bytes" "$file" /dev/zero || { echo "fill: the file does not hold the bytes" >&2; exit 1; }
    head -c 4096 /dev/urandom | dd of="$file" conv=notrunc status=none # not zeros again
    settled
    dd_cache+=("$(wall_ns "dd if=/dev/zero of='$file' bs=1M count=$size_mib conv=notrunc status=none")")
    settled
    dd_sync+=("$(wall_ns "dd if=/dev/zero of='$file' bs=1M count=$size_mib conv=notrunc,fsync status=none")")
done
mbps="$bytes * 1000 / x"
echo "Fill ${size_mib} MiB of a file in $place with 00 (median [range] of $runs)"
printf '%-34s %-24s %-22s %s\n' "program" "ms" "MB/s" "its time / dd's (no sync)"
printf '%-34s %-24s %-22s %s\n' "quillmor (the fill's range write)" "$(figure "%.1f" "x / 1e6" "${ours[@]}")" \
    "$(figure "%.0f" "$mbps" "${ours[@]}")" "$(ratio_figure "${ours[@]}" -- "${dd_cache[@]}")"
printf '%-34s %-24s %-22s %s\n' "dd conv=notrunc bs=1M" "$(figure "%.1f" "x / 1e6" "${dd_cache[@]}")" \
    "$(figure "%.0f" "$mbps" "${dd_cache[@]}")" "1"
printf '%-34s %-24s %-22s %s\n' "dd conv=notrunc,fsync bs=1M" "$(figure "%.1f" "x / 1e6" "${dd_sync[@]}")" \
    "$(figure "%.0f" "$mbps" "${dd_sync[@]}")" "$(ratio_figure "${dd_sync[@]}" -- "${dd_cache[@]}")"
echo "quillmor against dd conv=notrunc,fsync (the same bytes made durable): $(ratio_figure "${ours[@]}" -- "${dd_sync[@]}")"
rm -f "$file" "$work/fill.out"
