#!/usr/bin/env bash
# QUILLMOR's patch mode against xxd -r, in the same run: xxd's dump of one file of random
# bytes (64 MiB unless BENCH_PATCH_MIB says otherwise) read back into a file of the same
# length, once into a copy of the file (nothing differs: we write nothing, xxd -r writes
# everything) and once into a file of zeros (all but one byte in 256 differ, so the
# changes are runs of some 256 bytes). A third case reads the dump of the file's first
# 4 MiB (BENCH_PATCH_SCATTERED_MIB) into a copy of those bytes with every other byte
# inverted: half a million one-byte runs a MiB, each written and read back. Prints the
# median [range] of BENCH_RUNS (default 5) runs of each, taking turns with xxd -r's, as
# MB/s of the file (1 MB = 10^6 bytes) and its ratio to xxd -r's. Ours also makes its
# writes durable and reads them back; xxd -r leaves them in the cache.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paired.sh"
quillmor="$BENCH_BUILD/quillmor"
mib=${BENCH_PATCH_MIB:-64}
scattered_mib=${BENCH_PATCH_SCATTERED_MIB:-4}
runs=${BENCH_RUNS:-5}
command -v xxd >/dev/null || { echo "bench_patch: xxd is not installed" >&2; exit 1; }

file="$BENCH_WORK/patch-random.bin"
bytes=$((mib << 20))
head -c "$bytes" /dev/urandom >"$file"
text="$BENCH_WORK/patch.xxd"
xxd "$file" >"$text"
target="$BENCH_WORK/patch-target.bin"

# The scattered case: its own smaller file and dump, and the file with every other byte
# inverted (one byte a line, the odd lines' hex digits turned into their complements).
small="$BENCH_WORK/patch-small.bin"
small_bytes=$((scattered_mib << 20))
head -c "$small_bytes" "$file" >"$small"
small_text="$BENCH_WORK/patch-small.xxd"
xxd "$small" >"$small_text"
scattered="$BENCH_WORK/patch-scattered.bin"
xxd -p -c 1 "$small" | sed '1~2y/0123456789abcdef/fedcba9876543210/' | xxd -r -p >"$scattered"

declare -A case_bytes=([same]=$bytes [zeros]=$bytes [scattered]=$small_bytes)
declare -A case_text=([same]=$text [zeros]=$text [scattered]=$small_text)
declare -A case_source=([same]=$file [zeros]=$file [scattered]=$small)
cases=(same zeros scattered)

prepare() { # case: the target as it is before each run
    case $1 in
    same) cp "$file" "$target" ;;
    zeros) head -c "$bytes" /dev/zero >"$target" ;;
    scattered) cp "$scattered" "$target" ;;
    esac
}

# The times in nanoseconds per case and tool, "t1 t2 ...", in the order of the runs; the
# runs take turns, and each result is checked, since a figure for a patch that went
# wrong means nothing.
declare -A times
for ((r = 0; r < runs; r++)); do
    for case in "${cases[@]}"; do
        for tool in ours xxd; do
            prepare "$case"
            in=${case_text[$case]}
            start=$(date +%s%N)
            if [ "$tool" = ours ]; then "$quillmor" r "$target" <"$in"; else xxd -r "$in" "$target"; fi
            ns=$(($(date +%s%N) - start))
            cmp -s "${case_source[$case]}" "$target" ||
                { echo "bench_patch: $tool left the file wrong" >&2; exit 1; }
            times[$case/$tool]+="$ns "
        done
    done
done

echo "xxd's dump of a random file read back into a file, median [range] of $runs paired runs"
printf '%-36s %-12s %-24s %s\n' target tool "MB/s" "vs xxd -r (its time / ours)"
for case in "${cases[@]}"; do
    case $case in
    same) label="$mib MiB, a copy (nothing differs)" ;;
    zeros) label="$mib MiB, zeros (nearly all differ)" ;;
    scattered) label="$scattered_mib MiB, every other byte differs" ;;
    esac
    read -ra peer <<<"${times[$case/xxd]}"
    for tool in ours xxd; do
        read -ra ns <<<"${times[$case/$tool]}"
        name=$([ "$tool" = ours ] && echo "quillmor r" || echo "xxd -r")
        printf '%-36s %-12s %-24s %s\n' "$label" "$name" \
            "$(figure "%.1f" "${case_bytes[$case]} * 1000 / x" "${ns[@]}")" \
            "$(ratio_figure "${peer[@]}" -- "${ns[@]}")"
    done
done
