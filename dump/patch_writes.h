// Patch mode's write side: the settled change list written into the file in blocks, the
// space of new bytes in holes reserved first, the writes made durable at once and read
// back. It knows nothing of the dump's lines.
#pragma once

#include "patch_run.h"

// Reserves the holes' space, writes every block, makes them durable at once, and reads
// them back; false with the failure set when any of it fails.
bool write_changes(PatchRun& run);
