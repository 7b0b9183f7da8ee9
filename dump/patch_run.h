// Patch mode's one record of a patch under way: the file's window, the change list, what
// the dump's lines have said so far and how the patch ended. Shared by the input side
// (patch_input) and the write side (patch_writes), which both sit above it; it only
// holds the record and marks a failure, and reads and writes nothing.
#pragma once

#include "patch_changes.h"
#include "patch_end.h"
#include "patch_line_reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The file's bytes as they are now, read a window at a time for the comparison.
struct FileWindow {
    int fd;                     // the file
    uint64_t length;            // its length in bytes
    std::vector<uint8_t> bytes; // patch_window bytes of it
    uint64_t base;              // the offset of bytes[0]
    size_t held;                // how many of bytes hold the file's; 0 before the first read
    int error;                  // the errno of a failed read
    uint64_t failed_at;         // with error, where the read failed
};

// A dump read so far: what the lines have said.
struct PatchRun {
    FileWindow file;
    Changes changes;
    bool sized;         // a File: line has given the dumped file's size
    uint64_t dump_size; // that size: 00 bytes at or past it are the dump's filler
    uint64_t row_line;  // the line of the last row that gave bytes, 0 before the first
    DumpLine row;       // that row
    PatchEnd end;       // how it ended, once failure is set
};

// Ends the patch with failure; false, for the caller to return.
inline bool fail(PatchRun& run, PatchFailure failure) {
    run.end.failure = failure;
    return false;
}
