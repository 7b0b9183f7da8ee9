// The driver: the whole dump read and found good first (patch_input), the runs then
// settled into rising, separate ones, and only then written (patch_writes). It neither
// reads lines nor writes bytes itself.
#include "patch_mode.h"

#include "file_io.h"
#include "patch_input.h"
#include "patch_run.h"
#include "patch_writes.h"

PatchEnd patch_file(int fd, int input) {
    PatchRun run{};
    run.file.fd = fd;
    run.file.length = file_length(fd);
    run.file.bytes.resize(patch_window);
    if (!read_dump(run, input)) return run.end;
    if (run.changes.out_of_order)
        settle_runs(run.changes);
    else
        close_run(run.changes);
    write_changes(run);
    return run.end;
}
