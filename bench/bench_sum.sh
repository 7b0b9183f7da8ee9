#!/usr/bin/env bash
# quillmor d --sum (the digests Alt-H computes, in the same code) of 1 GiB against the
# coreutils' sums of the same file, in the same run, the median and range of BENCH_RUNS (default 5) rounds taking turns, the file in
# memory (/dev/shm where the machine has it): SHA-256 alone against sha256sum, MD5 alone
# against md5sum, and all four digests in one read against sha256sum alone; beside them the
# library's own speed, openssl dgst on the same file. Then the same rounds on two
# processors (taskset -c 0,1), where the four digests' threads share them.
set -euo pipefail
: "${BENCH_BUILD:?}" "${BENCH_WORK:?}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paired.sh"
runs=${BENCH_RUNS:-5}
size_mib=${BENCH_SUM_MIB:-1024}
bytes=$((size_mib * 1024 * 1024))

place=${BENCH_SUM_DIR:-/dev/shm}
[ -d "$place" ] && [ -w "$place" ] || place=$BENCH_WORK
work=$(mktemp -d "$place/quillmor-sum-XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/sum.bin
head -c "$bytes" /dev/urandom > "$file"
ours() { "$BENCH_BUILD/quillmor" d "--sum${1:+=$1}" "$file"; }
have_openssl=0
command -v openssl > /dev/null && have_openssl=1

# Ours must give what the coreutils give, before any figure counts.
for kind in md5 sha1 sha256; do
    want=$(${kind}sum "$file" | cut -d' ' -f1)
    got=$(ours "$kind" | cut -d' ' -f2)
    [ "$got" = "$want" ] || { echo "sum: our $kind is $got, ${kind}sum's $want" >&2; exit 1; }
done
want=$(ours | sed -n 's/^sha256 //p')
[ "$want" = "$(sha256sum "$file" | cut -d' ' -f1)" ] || { echo "sum: all four disagree" >&2; exit 1; }

# rounds PREFIX: the five timings of each round, taking turns, under the command prefix.
rounds() {
    local pre=$1 q="'$BENCH_BUILD/quillmor' d"
    ours_sha=() their_sha=() ours_all=() ours_md5=() their_md5=() ssl_sha=() ssl_md5=()
    for ((r = 0; r < runs; r++)); do
        ours_sha+=("$(wall_ns "$pre $q --sum=sha256 '$file' > /dev/null")")
        their_sha+=("$(wall_ns "$pre sha256sum '$file' > /dev/null")")
        ours_all+=("$(wall_ns "$pre $q --sum '$file' > /dev/null")")
        their_md5+=("$(wall_ns "$pre md5sum '$file' > /dev/null")")
        ours_md5+=("$(wall_ns "$pre $q --sum=md5 '$file' > /dev/null")")
        if [ "$have_openssl" = 1 ]; then
            ssl_sha+=("$(wall_ns "$pre openssl dgst -sha256 '$file' > /dev/null")")
            ssl_md5+=("$(wall_ns "$pre openssl dgst -md5 '$file' > /dev/null")")
        fi
    done
}

table() { # title
    local mbps="$bytes * 1000 / x"
    echo "$1 (median [range] of $runs)"
    printf '%-38s %-24s %-22s %s\n' "program" "ms" "MB/s" "its time / its peer's"
    row() { printf '%-38s %-24s %-22s %s\n' "$1" "$(figure "%.1f" "x / 1e6" "${@:3}")" "$(figure "%.0f" "$mbps" "${@:3}")" "$2"; }
    row "quillmor d --sum=sha256" "$(ratio_figure "${ours_sha[@]}" -- "${their_sha[@]}") of sha256sum" "${ours_sha[@]}"
    row "sha256sum" "1" "${their_sha[@]}"
    row "quillmor d --sum=md5" "$(ratio_figure "${ours_md5[@]}" -- "${their_md5[@]}") of md5sum" "${ours_md5[@]}"
    row "md5sum" "1" "${their_md5[@]}"
    row "quillmor d --sum (all four)" "$(ratio_figure "${ours_all[@]}" -- "${their_sha[@]}") of sha256sum" "${ours_all[@]}"
    if [ "$have_openssl" = 1 ]; then
        row "openssl dgst -sha256 (the library)" "ours $(ratio_figure "${ours_sha[@]}" -- "${ssl_sha[@]}") of it" "${ssl_sha[@]}"
        row "openssl dgst -md5 (the library)" "ours $(ratio_figure "${ours_md5[@]}" -- "${ssl_md5[@]}") of it" "${ssl_md5[@]}"
    fi
}

cat "$file" > /dev/null
rounds ""
table "Checksums of ${size_mib} MiB in $place, every processor ($(usable_cpus | wc -l))"
echo
if command -v taskset > /dev/null && taskset -c 0,1 true 2> /dev/null; then
    rounds "taskset -c 0,1"
    table "The same on two processors (taskset -c 0,1)"
else
    echo "(no taskset -c 0,1 here: the two-processor table is left out)"
fi
