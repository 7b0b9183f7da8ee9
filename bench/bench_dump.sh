#!/usr/bin/env bash
# QUILLMOR's dump mode against xxd and hexdump -C, in the same run: one file of random
# bytes (256 MiB unless BENCH_DUMP_MIB says otherwise) dumped to /dev/null by each,
# under LC_ALL=C and under LC_ALL=C.UTF-8. Prints the best of 3 runs of each as MB/s
# of input (1 MB = 10^6 bytes) and its ratio to xxd's under the same locale; beside
# them the machine's limit for reading the file (cat FILE > /dev/null).
# Then the dump through a pipe (| cat > /dev/null) against the same text, rendered
# beforehand, pushed through a pipe of the default size (cat dump.txt | cat > /dev/null),
# which is the pipe's limit as the machine offers it to any program.
set -euo pipefail
quillmor="$BENCH_BUILD/quillmor"
mib=${BENCH_DUMP_MIB:-256}
runs=3
locales=(C C.UTF-8)

for tool in xxd hexdump; do
    command -v "$tool" >/dev/null || { echo "bench_dump: $tool is not installed" >&2; exit 1; }
done
locale -a 2>/dev/null | grep -qix 'c\.utf-\?8' ||
    { echo "bench_dump: the locale C.UTF-8 is missing" >&2; exit 1; }

file="$BENCH_WORK/dump-random.bin"
bytes=$((mib << 20))
head -c "$bytes" /dev/urandom >"$file"

# The figures mean nothing unless the dump went through the whole file: a header line,
# an empty line, and 19 lines of 1260 bytes in all for every 256 bytes (raw characters),
# plus one byte for every row whose offset needs a seventh digit, an eighth, ...
header="File: $file    Size: $(printf '%X' "$bytes")h Bytes"
shown=$(((bytes + 255) / 256 * 256))
want=$((${#header} + 2 + shown / 256 * 1260))
for ((wide = 1 << 24; wide < shown; wide <<= 4)); do want=$((want + (shown - wide) / 16)); done
got=$(LC_ALL=C "$quillmor" d "$file" | wc -c)
[ "$got" -eq "$want" ] || { echo "bench_dump: quillmor wrote $got bytes, not $want" >&2; exit 1; }

names=("quillmor d" "xxd" "hexdump -C")
run_tool() { # index locale
    case $1 in
    0) LC_ALL=$2 "$quillmor" d "$file" >/dev/null ;;
    1) LC_ALL=$2 xxd "$file" >/dev/null ;;
    2) LC_ALL=$2 hexdump -C "$file" >/dev/null ;;
    esac
}

# Best time in nanoseconds per tool and locale; the runs take turns, so that a slow
# moment of the machine falls on all tools alike. hexdump -C, some hundred times
# slower than the rest, runs once: its figure is far from the others either way.
declare -A best
for ((r = 0; r < runs; r++)); do
    for loc in "${locales[@]}"; do
        for t in 0 1 2; do
            if [ "$t" -eq 2 ] && [ "$r" -gt 0 ]; then continue; fi
            start=$(date +%s%N)
            run_tool "$t" "$loc"
            ns=$(($(date +%s%N) - start))
            key="$loc/$t"
            if [ -z "${best[$key]:-}" ] || [ "$ns" -lt "${best[$key]}" ]; then best[$key]=$ns; fi
        done
    done
done

# The limits and the pipe, best of three each, taking turns like the runs above.
text="$BENCH_WORK/dump.txt"
LC_ALL=C "$quillmor" d "$file" >"$text"
declare -A lim
for ((r = 0; r < runs; r++)); do
    for what in read ours peer; do
        start=$(date +%s%N)
        case $what in
        read) cat "$file" >/dev/null ;;
        ours) LC_ALL=C "$quillmor" d "$file" | cat >/dev/null ;;
        peer) cat "$text" | cat >/dev/null ;;
        esac
        ns=$(($(date +%s%N) - start))
        if [ -z "${lim[$what]:-}" ] || [ "$ns" -lt "${lim[$what]}" ]; then lim[$what]=$ns; fi
    done
done

echo "Dump of a $mib MiB random file to /dev/null, best of $runs runs (hexdump -C: one)"
printf '%-9s %-12s %10s %9s\n' locale tool "MB/s" "vs xxd"
for loc in "${locales[@]}"; do
    for t in 0 1 2; do
        awk -v loc="$loc" -v name="${names[$t]}" -v bytes="$bytes" -v ns="${best[$loc/$t]}" \
            -v xxd="${best[$loc/1]}" \
            'BEGIN { printf "%-9s %-12s %10.1f %8.1fx\n", loc, name, bytes * 1000 / ns, xxd / ns }'
    done
done
awk -v bytes="$bytes" -v ns="${lim[read]}" \
    'BEGIN { printf "%-9s %-12s %10.1f   (the limit for reading: cat FILE > /dev/null)\n", "-", "cat", bytes * 1000 / ns }'
echo
echo "The same dump through a pipe (LC_ALL=C), best of $runs runs; MB/s of input"
printf '%-46s %10s %9s\n' "command" "MB/s" "vs peer"
awk -v bytes="$bytes" -v ours="${lim[ours]}" -v peer="${lim[peer]}" 'BEGIN {
    printf "%-46s %10.1f %8.2fx\n", "quillmor d FILE | cat > /dev/null", bytes * 1000 / ours, peer / ours
    printf "%-46s %10.1f %8.2fx   (the pipe limit)\n", "cat dump.txt | cat > /dev/null", bytes * 1000 / peer, 1
}'
rm -f "$text"
