#!/usr/bin/env bash
# QUILLMOR's patch mode against xxd -r, in the same run: xxd's dump of one file of random
# bytes (64 MiB unless BENCH_PATCH_MIB says otherwise) read back into a file of the same
# length, once into a copy of the file (nothing differs: we write nothing, xxd -r writes
# everything) and once into a file of zeros (all but one byte in 256 differ, so the
# changes are many short runs). Prints the best of 3 runs of each as MB/s of the file
# (1 MB = 10^6 bytes) and its ratio to xxd -r's. Ours also makes its writes durable and
# reads them back; xxd -r leaves them in the cache.
set -euo pipefail
quillmor="$BENCH_BUILD/quillmor"
mib=${BENCH_PATCH_MIB:-64}
runs=3
command -v xxd >/dev/null || { echo "bench_patch: xxd is not installed" >&2; exit 1; }

file="$BENCH_WORK/patch-random.bin"
bytes=$((mib << 20))
head -c "$bytes" /dev/urandom >"$file"
text="$BENCH_WORK/patch.xxd"
xxd "$file" >"$text"
target="$BENCH_WORK/patch-target.bin"

prepare() { # case: the target as it is before each run
    case $1 in
    same) cp "$file" "$target" ;;
    zeros) head -c "$bytes" /dev/zero >"$target" ;;
    esac
}

# Best time in nanoseconds per case and tool; the runs take turns, and each result is
# checked, since a figure for a patch that went wrong means nothing.
declare -A best
for ((r = 0; r < runs; r++)); do
    for case in same zeros; do
        for tool in ours xxd; do
            prepare "$case"
            start=$(date +%s%N)
            if [ "$tool" = ours ]; then "$quillmor" r "$target" <"$text"; else xxd -r "$text" "$target"; fi
            ns=$(($(date +%s%N) - start))
            cmp -s "$file" "$target" || { echo "bench_patch: $tool left the file wrong" >&2; exit 1; }
            key="$case/$tool"
            if [ -z "${best[$key]:-}" ] || [ "$ns" -lt "${best[$key]}" ]; then best[$key]=$ns; fi
        done
    done
done

echo "xxd's dump of a $mib MiB random file read back into a file, best of $runs runs"
printf '%-26s %-12s %10s %9s\n' target tool "MB/s" "vs xxd -r"
for case in same zeros; do
    label=$([ "$case" = same ] && echo "a copy (nothing differs)" || echo "zeros (nearly all differ)")
    for tool in ours xxd; do
        ns=${best[$case/$tool]}
        name=$([ "$tool" = ours ] && echo "quillmor r" || echo "xxd -r")
        awk -v label="$label" -v name="$name" -v b="$bytes" -v ns="$ns" -v peer="${best[$case/xxd]}" \
            'BEGIN { printf "%-26s %-12s %10.1f %8.2fx\n", label, name, b / ns * 1000, peer / ns }'
    done
done
