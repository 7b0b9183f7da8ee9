#!/usr/bin/env bash
# QUILLMOR's dump mode against its peers and limits, each figure the median and the
# range of BENCH_RUNS (default 5) paired runs that take turns with the peer's, on one
# file of random bytes (256 MiB unless BENCH_DUMP_MIB says otherwise), cached, under
# LC_ALL=C and LC_ALL=C.UTF-8; MB/s are of input (1 MB = 10^6 bytes):
# - to /dev/null against xxd, and hexdump -C (on the first 16 MiB, against xxd there);
#   beside them the limit for reading the file, cat FILE > /dev/null;
# - into a pipe (| cat > /dev/null) against the same dump to /dev/null, and the pipe's
#   limit: the text, rendered beforehand, spliced from the cache into the pipe | cat
#   (and, for comparison, through cat | cat);
# - the processor time (user + system) and the wall time of the dump with every
#   processor this benchmark may use, and on two, against those of one thread (taskset
#   to one of them), and the spread of the wall time over ten runs (slowest / fastest);
#   beside them, as the limit, one-thread dumps on every processor at once against one
#   alone;
# - the dump on two processors against one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paired.sh"
quillmor="$BENCH_BUILD/quillmor"
mib=${BENCH_DUMP_MIB:-256}
runs=${BENCH_RUNS:-5}
locales=(C C.UTF-8)

for tool in xxd hexdump taskset python3; do
    command -v "$tool" >/dev/null || { echo "bench_dump: $tool is not installed" >&2; exit 1; }
done
locale -a 2>/dev/null | grep -qix 'c\.utf-\?8' ||
    { echo "bench_dump: the locale C.UTF-8 is missing" >&2; exit 1; }
mapfile -t cpus < <(usable_cpus)
[ ${#cpus[@]} -ge 2 ] || { echo "bench_dump: two processors are needed" >&2; exit 1; }
one=${cpus[0]}
two="${cpus[0]},${cpus[1]}"

file="$BENCH_WORK/dump-random.bin"
bytes=$((mib << 20))
head -c "$bytes" /dev/urandom >"$file"
small="$BENCH_WORK/dump-small.bin"
small_bytes=$((16 << 20))
head -c "$small_bytes" "$file" >"$small"

# The figures mean nothing unless the dump went through the whole file: a header line,
# an empty line, and 19 lines of 1260 bytes in all for every 256 bytes (raw characters),
# plus one byte for every row whose offset needs a seventh digit, an eighth, ...
header="File: $file    Size: $(printf '%X' "$bytes")h Bytes"
shown=$(((bytes + 255) / 256 * 256))
want=$((${#header} + 2 + shown / 256 * 1260))
for ((wide = 1 << 24; wide < shown; wide <<= 4)); do want=$((want + (shown - wide) / 16)); done
got=$(LC_ALL=C "$quillmor" d "$file" | wc -c)
[ "$got" -eq "$want" ] || { echo "bench_dump: quillmor wrote $got bytes, not $want" >&2; exit 1; }
cat "$file" "$small" >/dev/null # into the page cache

mbps() { figure "%.0f" "$1 * 1000 / x" "${@:2}"; }
q() { echo "env LC_ALL=$1 '$quillmor' d '$2'"; } # the dump's command line

echo "Dump of a $mib MiB random file to /dev/null; median [range] of $runs paired runs"
printf '%-9s %-12s %-24s %s\n' locale tool "MB/s" "vs xxd (its time / ours)"
for loc in "${locales[@]}"; do
    ours=() xxd=() hex=() xxd_small=()
    for ((r = 0; r < runs; r++)); do
        ours+=("$(wall_ns "$(q "$loc" "$file") >/dev/null")")
        xxd+=("$(wall_ns "LC_ALL=$loc xxd '$file' >/dev/null")")
        hex+=("$(wall_ns "LC_ALL=$loc hexdump -C '$small' >/dev/null")")
        xxd_small+=("$(wall_ns "LC_ALL=$loc xxd '$small' >/dev/null")")
    done
    printf '%-9s %-12s %-24s %s\n' "$loc" "quillmor d" "$(mbps "$bytes" "${ours[@]}")" \
        "$(ratio_figure "${xxd[@]}" -- "${ours[@]}")"
    printf '%-9s %-12s %-24s %s\n' "$loc" "xxd" "$(mbps "$bytes" "${xxd[@]}")" "1"
    printf '%-9s %-12s %-24s %s\n' "$loc" "hexdump -C" "$(mbps "$small_bytes" "${hex[@]}")" \
        "$(ratio_figure "${xxd_small[@]}" -- "${hex[@]}") (16 MiB)"
done
limit=()
for ((r = 0; r < runs; r++)); do limit+=("$(wall_ns "cat '$file' >/dev/null")"); done
printf '%-9s %-12s %-24s %s\n' "-" "cat" "$(mbps "$bytes" "${limit[@]}")" \
    "(the limit for reading: cat FILE > /dev/null)"

echo
# The pipe's limit: the dump's text, rendered beforehand, moved from the page cache into
# a pipe as large as the dump makes its own (splice, no copy) and read by cat, so that
# what is timed is cat's one copy out of the pipe, as with the dump's pages. Beside it
# cat dump.txt | cat, which copies twice and through a pipe of the default size.
splice_in() { # file: the file spliced onto standard output, a pipe
    python3 -c '
import fcntl, os, sys
try:
    fcntl.fcntl(1, 1031, int(open("/proc/sys/fs/pipe-max-size").read()))  # F_SETPIPE_SZ
except OSError:
    pass
fd = os.open(sys.argv[1], os.O_RDONLY)
while os.splice(fd, 1, 1 << 20):
    pass' "$1"
}
echo "The same dump into a pipe, | cat > /dev/null, against it to /dev/null (aim: within 1.5x),"
echo "and against the pipe's limit: the text, rendered beforehand, spliced into the pipe | cat"
printf '%-9s %-24s %-24s %-24s %-22s %s\n' locale "pipe MB/s" "/dev/null MB/s" "limit MB/s" \
    "pipe / /dev/null" "pipe / limit (times)"
text="$BENCH_WORK/dump.txt"
for loc in "${locales[@]}"; do
    LC_ALL=$loc "$quillmor" d "$file" >"$text"
    null=() piped=() spliced=() twice=()
    for ((r = 0; r < runs; r++)); do
        null+=("$(wall_ns "$(q "$loc" "$file") >/dev/null")")
        piped+=("$(wall_ns "$(q "$loc" "$file") | cat >/dev/null")")
        spliced+=("$(wall_ns "splice_in '$text' | cat >/dev/null")")
        twice+=("$(wall_ns "cat '$text' | cat >/dev/null")")
    done
    printf '%-9s %-24s %-24s %-24s %-22s %s\n' "$loc" "$(mbps "$bytes" "${piped[@]}")" \
        "$(mbps "$bytes" "${null[@]}")" "$(mbps "$bytes" "${spliced[@]}")" \
        "$(ratio_figure "${piped[@]}" -- "${null[@]}")" "$(ratio_figure "${piped[@]}" -- "${spliced[@]}")"
    printf '%-9s %-24s %s\n' "$loc" "$(mbps "$bytes" "${twice[@]}")" "(cat dump.txt | cat > /dev/null)"
done
rm -f "$text"

echo
# Threads that pay for themselves: the threaded dump to /dev/null on every processor and
# on two (taskset), each run paired with one of a single thread (taskset to one
# processor, where the dump starts no threads), in both locales. The aims: at most 1.3x
# one thread's processor time, at most 0.6x its wall time, for a dump of 1 GiB: this
# part dumps a file of its own of that size (BENCH_DUMP_THREADS_MIB), since on a smaller
# file the threads' start (their buffers' first pages) weighs more.
threads_mib=${BENCH_DUMP_THREADS_MIB:-1024}
dump_file=$file
if [ "$threads_mib" != "$mib" ]; then
    file=$BENCH_WORK/dump_threads.bin
    head -c $((threads_mib << 20)) /dev/urandom >"$file"
    cat "$file" >/dev/null
fi
echo "Threads against one thread, a $threads_mib MiB file to /dev/null (aims: processor time at most 1.3x, wall time at most 0.6x)"
printf '%-9s %-14s %-22s %-22s %-22s %s\n' locale processors "CPU s, threads" "CPU s, one" \
    "CPU ratio" "wall ratio"
for loc in "${locales[@]}"; do
    for set in all two; do
        pin=""
        [ "$set" = two ] && pin="taskset -c $two "
        many=() single=() many_wall=() single_wall=()
        for ((r = 0; r < runs; r++)); do
            read -r c w <<<"$(cpu_wall_ns "$pin$(q "$loc" "$file")")"
            many+=("$c") many_wall+=("$w")
            read -r c w <<<"$(cpu_wall_ns "taskset -c $one $(q "$loc" "$file")")"
            single+=("$c") single_wall+=("$w")
        done
        label=${#cpus[@]}
        [ "$set" = two ] && label="2 ($two)"
        printf '%-9s %-14s %-22s %-22s %-22s %s\n' "$loc" "$label" \
            "$(figure "%.3f" "x / 1e9" "${many[@]}")" "$(figure "%.3f" "x / 1e9" "${single[@]}")" \
            "$(ratio_figure "${many[@]}" -- "${single[@]}")" \
            "$(ratio_figure "${many_wall[@]}" -- "${single_wall[@]}")"
    done
done
[ "$file" = "$dump_file" ] || rm -f "$file"
file=$dump_file
echo
echo "The wall time's spread over ten runs with ${#cpus[@]} processors (slowest / fastest; aim: within 1.5x)"
for loc in "${locales[@]}"; do
    walls=()
    for ((r = 0; r < 10; r++)); do walls+=("$(wall_ns "$(q "$loc" "$file") >/dev/null")"); done
    read -r _ fastest slowest <<<"$(stats "${walls[@]}")"
    printf '%-9s %s\n' "$loc" \
        "$(awk -v a="$slowest" -v b="$fastest" 'BEGIN { printf "%.2fx", a / b }') ($(figure "%.0f" "x / 1e6" "${walls[@]}") ms)"
done
# The machine's own share of that ratio: one-thread dumps, one on each processor at once,
# against one alone (each run's mean processor time over the lone one's). Processors that
# share a core's caches, its memory paths or its clock make each of them slower, threads
# or not.
printf '%-9s %-26s %-26s %s\n' locale "CPU s, ${#cpus[@]} lone at once" "CPU s, one alone" \
    "ratio (the limit for the threads)"
for loc in "${locales[@]}"; do
    together=() alone=()
    for ((r = 0; r < runs; r++)); do
        read -r c _ <<<"$(cpu_wall_ns "taskset -c $one $(q "$loc" "$file")")"
        alone+=("$c")
        sum=0
        for cpu in "${cpus[@]}"; do cpu_wall_ns "taskset -c $cpu $(q "$loc" "$file")" >"$BENCH_WORK/cpu.$cpu" & done
        wait
        for cpu in "${cpus[@]}"; do read -r c _ <"$BENCH_WORK/cpu.$cpu"; sum=$((sum + c)); done
        together+=("$((sum / ${#cpus[@]}))")
    done
    rm -f "$BENCH_WORK"/cpu.*
    printf '%-9s %-26s %-26s %s\n' "$loc" "$(figure "%.3f" "x / 1e9" "${together[@]}")" \
        "$(figure "%.3f" "x / 1e9" "${alone[@]}")" "$(ratio_figure "${together[@]}" -- "${alone[@]}")"
done

echo
echo "Two processors (taskset -c $two) against one (taskset -c $one); aim for UTF-8: at least 1.6x"
printf '%-9s %-24s %-24s %s\n' locale "MB/s on two" "MB/s on one" "speed-up (one's time / two's)"
for loc in "${locales[@]}"; do
    t1=() t2=()
    for ((r = 0; r < runs; r++)); do
        t1+=("$(wall_ns "taskset -c $one $(q "$loc" "$file") >/dev/null")")
        t2+=("$(wall_ns "taskset -c $two $(q "$loc" "$file") >/dev/null")")
    done
    printf '%-9s %-24s %-24s %s\n' "$loc" "$(mbps "$bytes" "${t2[@]}")" "$(mbps "$bytes" "${t1[@]}")" \
        "$(ratio_figure "${t1[@]}" -- "${t2[@]}")"
done
