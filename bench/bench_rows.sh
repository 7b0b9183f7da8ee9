#!/usr/bin/env bash
# The dump's row builders on one thread, each against the plain one in the same run:
# 64 MiB of random bytes (BENCH_ROWS_MIB) made into text in memory by every builder the
# processor has, raw and UTF-8 character columns, best of 5 passes each. The dump uses
# the widest; the figures show what each step of width gains, apart from reading,
# writing and threads.
set -euo pipefail
mib=${BENCH_ROWS_MIB:-64}
echo "Dump rows of $mib MiB of random bytes in memory, one thread, best of 5; MB/s of input"
driver="$BENCH_BUILD/quillmor_rows_bench"
if command -v taskset >/dev/null; then
    taskset -c 0 "$driver" "$mib" # one core, so that no move between cores counts
else
    "$driver" "$mib"
fi
