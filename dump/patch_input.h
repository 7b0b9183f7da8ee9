// Patch mode's input side: the dump read a line at a time, each line checked, each row
// placed against the row before it and compared with the file, and the bytes that differ
// gathered into the change list. It reads the input and the file and writes nothing.
#pragma once

#include "patch_run.h"

// Reads every line of the input and gathers its changes; false when it stopped early.
bool read_dump(PatchRun& run, int input);
