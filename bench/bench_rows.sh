#!/usr/bin/env bash
# The dump's row builders on one thread, each against the plain one in the same run:
# 64 MiB of random bytes (BENCH_ROWS_MIB) made into text in memory by every builder the
# processor has, raw and UTF-8 character columns, the median [range] of 5 passes, the
# builders taking turns in every pass. The dump uses the widest; the figures show what
# each step of width gains, apart from reading, writing and threads.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paired.sh"
mib=${BENCH_ROWS_MIB:-64}
echo "Dump rows of $mib MiB of random bytes in memory, one thread, median [range] of 5 passes; MB/s of input"
driver="$BENCH_BUILD/quillmor_rows_bench"
if command -v taskset >/dev/null; then
    # One of the processors this benchmark may use, so that no move between cores counts.
    taskset -c "$(usable_cpus | head -1)" "$driver" "$mib"
else
    "$driver" "$mib"
fi
