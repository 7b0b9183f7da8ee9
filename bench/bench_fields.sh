#!/usr/bin/env bash
# The field view's lookup on a big structure: a table of 10,000,000 records of 107 bytes
# (just under 1 GiB) in a file of that size, which field holds a random byte, against
# one pread of the record's bytes, in the same passes (BENCH_FIELDS_LOOKUPS lookups a
# pass, default 10000; 5 passes). The aim is under 1 ms a lookup.
set -euo pipefail
: "${BENCH_BUILD:?}" "${BENCH_WORK:?}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paired.sh"
lookups=${BENCH_FIELDS_LOOKUPS:-10000}
place=/dev/shm
[ -d "$place" ] && [ -w "$place" ] || place=$BENCH_WORK
work=$(mktemp -d "$place/quillmor-fields-XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/table.bin
# The count of records, then the records' bytes: a sparse file reads as zeros.
printf '\x80\x96\x98\x00' > "$file"
truncate -s $((4 + 10000000 * 107)) "$file"
echo "Field lookup in a table of 10,000,000 records (1 GiB), median [range] of 5 passes"
driver="$BENCH_BUILD/quillmor_fields_bench"
if command -v taskset >/dev/null; then
    taskset -c "$(usable_cpus | head -1)" "$driver" "$file" "$lookups" 5
else
    "$driver" "$file" "$lookups" 5
fi
