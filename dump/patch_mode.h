// Patch mode: a hex dump read from an input (standard input for quillmor r) and its bytes
// written into an open file, in place, at the offsets the dump gives. The file's length
// never changes, and nothing is written until the whole input has been read and found
// good. Only the bytes that differ from the file's are changed, those close together in
// one write with the file's own bytes between them, read right before it; the writes are
// made durable once and read back. Reading the dump is patch_input's, writing the changes
// patch_writes'; patch mode's run (dump_report) chooses the messages and the exit status.
#pragma once

#include "patch_end.h"

// Reads the dump from the descriptor input to its end, then patches the file fd (open
// for reading and writing).
PatchEnd patch_file(int fd, int input);
