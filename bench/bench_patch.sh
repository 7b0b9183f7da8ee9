#!/usr/bin/env bash
# QUILLMOR's patch mode against xxd -r, in the same run. One file of random bytes (64 MiB
# unless BENCH_PATCH_MIB says otherwise) and its dumps, read back into a file of the same
# length:
#   same       xxd's dump into a copy of the file: nothing differs, so we write nothing
#              and xxd -r writes everything;
#   zeros      xxd's dump into a file of zeros: all but one byte in 256 differ;
#   runs       into a copy with BENCH_PATCH_RUNS (1000) runs of 1 to 64 bytes changed at
#              random places, from xxd's dump and from our own;
#   scattered  the file's first 4 MiB (BENCH_PATCH_SCATTERED_MIB) into a copy of those
#              bytes with every other byte inverted, from xxd's dump and from our own.
# xxd -r always reads xxd's dump, which is all it reads. Prints the median [range] of
# BENCH_RUNS (default 5) runs of each, taking turns with xxd -r's (which of the two goes
# first alternates from run to run), as MB/s of the file (1 MB = 10^6 bytes) and the
# ratio of xxd -r's time to ours: above 1 we are faster. Ours also makes its writes
# durable and reads them back; xxd -r leaves them in the cache. The files lie in
# /dev/shm where it can be written (BENCH_PATCH_DIR chooses another folder), so that
# the figures are those of the programs and not of a disk.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paired.sh"
quillmor="$BENCH_BUILD/quillmor"
mib=${BENCH_PATCH_MIB:-64}
scattered_mib=${BENCH_PATCH_SCATTERED_MIB:-4}
run_count=${BENCH_PATCH_RUNS:-1000}
runs=${BENCH_RUNS:-5}
command -v xxd >/dev/null || { echo "bench_patch: xxd is not installed" >&2; exit 1; }

place=${BENCH_PATCH_DIR:-/dev/shm}
if [ -d "$place" ] && [ -w "$place" ]; then
    work=$(mktemp -d "$place/quillmor-bench-patch-XXXXXX")
    trap 'rm -rf "$work"' EXIT
else
    work=$BENCH_WORK
fi

file="$work/patch-random.bin"
bytes=$((mib << 20))
head -c "$bytes" /dev/urandom >"$file"
text="$work/patch.xxd"
xxd "$file" >"$text"
own_text="$work/patch.own"
LC_ALL=C "$quillmor" d "$file" >"$own_text"
target="$work/patch-target.bin"

# The runs case: the file with runs of random bytes put in at random places, by xxd -r
# from lines of its own layout.
changed="$work/patch-runs.bin"
cp "$file" "$changed"
awk -v n="$run_count" -v size="$bytes" 'BEGIN {
    srand(20261231)
    for (i = 0; i < n; i++) {
        len = 1 + int(rand() * 64)
        printf "%08x:", int(rand() * (size - len))
        for (j = 0; j < len; j++) printf " %02x", int(rand() * 256)
        printf "\n"
    }
}' | xxd -r - "$changed"

# The scattered case: its own smaller file and dumps, and the file with every other byte
# inverted (one byte a line, the odd lines' hex digits turned into their complements).
small="$work/patch-small.bin"
small_bytes=$((scattered_mib << 20))
head -c "$small_bytes" "$file" >"$small"
small_text="$work/patch-small.xxd"
xxd "$small" >"$small_text"
small_own="$work/patch-small.own"
LC_ALL=C "$quillmor" d "$small" >"$small_own"
scattered="$work/patch-scattered.bin"
xxd -p -c 1 "$small" | sed '1~2y/0123456789abcdef/fedcba9876543210/' | xxd -r -p >"$scattered"

cases=(same zeros runs runs-own scattered scattered-own)
declare -A case_bytes=([same]=$bytes [zeros]=$bytes [runs]=$bytes [runs-own]=$bytes
    [scattered]=$small_bytes [scattered-own]=$small_bytes)
declare -A case_text=([same]=$text [zeros]=$text [runs]=$text [runs-own]=$own_text
    [scattered]=$small_text [scattered-own]=$small_own)
declare -A case_peer_text=([same]=$text [zeros]=$text [runs]=$text [runs-own]=$text
    [scattered]=$small_text [scattered-own]=$small_text)
declare -A case_source=([same]=$file [zeros]=$file [runs]=$file [runs-own]=$file
    [scattered]=$small [scattered-own]=$small)

prepare() { # case: the target as it is before each run
    case $1 in
    same) cp "$file" "$target" ;;
    zeros) head -c "$bytes" /dev/zero >"$target" ;;
    runs | runs-own) cp "$changed" "$target" ;;
    scattered | scattered-own) cp "$scattered" "$target" ;;
    esac
}

# One timed run of a tool on a case, checked, since a figure for a patch that went wrong
# means nothing; its time in nanoseconds is added to the case's list.
declare -A times
time_one() { # case tool
    local case=$1 tool=$2 start ns
    prepare "$case"
    start=$(date +%s%N)
    if [ "$tool" = ours ]; then
        "$quillmor" r "$target" <"${case_text[$case]}"
    else
        xxd -r "${case_peer_text[$case]}" "$target"
    fi
    ns=$(($(date +%s%N) - start))
    cmp -s "${case_source[$case]}" "$target" ||
        { echo "bench_patch: $tool left the file wrong ($case)" >&2; exit 1; }
    times[$case/$tool]+="$ns "
}

for ((r = 0; r < runs; r++)); do
    for case in "${cases[@]}"; do
        if ((r % 2 == 0)); then
            time_one "$case" ours
            time_one "$case" xxd
        else
            time_one "$case" xxd
            time_one "$case" ours
        fi
    done
done

echo "Dumps of a random file read back into a file, median [range] of $runs paired runs"
printf '%-44s %-12s %-12s %-24s %s\n' target dump tool "MB/s" "xxd -r's time / ours"
for case in "${cases[@]}"; do
    case $case in
    same) label="$mib MiB, a copy (nothing differs)" ;;
    zeros) label="$mib MiB, zeros (nearly all differ)" ;;
    runs | runs-own) label="$mib MiB, $run_count runs of 1-64 bytes differ" ;;
    scattered | scattered-own) label="$scattered_mib MiB, every other byte differs" ;;
    esac
    dump=$([[ $case == *-own ]] && echo "ours" || echo "xxd's")
    read -ra peer <<<"${times[$case/xxd]}"
    for tool in ours xxd; do
        read -ra ns <<<"${times[$case/$tool]}"
        name=$([ "$tool" = ours ] && echo "quillmor r" || echo "xxd -r")
        shown=$([ "$tool" = ours ] && echo "$dump" || echo "xxd's")
        printf '%-44s %-12s %-12s %-24s %s\n' "$label" "$shown" "$name" \
            "$(figure "%.1f" "${case_bytes[$case]} * 1000 / x" "${ns[@]}")" \
            "$(ratio_figure "${peer[@]}" -- "${ns[@]}")"
    done
done
