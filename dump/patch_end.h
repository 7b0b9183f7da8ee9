// How patching a file ends: why it stopped, and the lines, offsets and reasons that
// patch mode's run (dump_report) puts into its message. Plain records, shared by the
// patch mode's parts and its caller; nothing here reads or writes.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of the file read at a time, to compare it with the dump and to read the writes back.
inline constexpr size_t patch_window = 1 << 20;

// Why patching stopped.
enum class PatchFailure {
    none,       // every byte the dump gives is now in the file
    input_read, // reading the input failed; nothing was written
    malformed,  // a line is not one of a hex dump; nothing was written
    overlap,    // a row begins inside the bytes of the row before it; nothing was written
    other_size, // our File: line gives another size than the file's; nothing was written
    past_end,   // a byte lies at or past the end of the file; nothing was written
    file_read,  // reading the file to compare failed; nothing was written
    reserve,    // the space of the bytes that fill holes could not be had; nothing written
    write,      // a write failed; the bytes written before it are told by written
    read_back,  // the bytes read back after the writes are not the bytes written
    sync,       // the writes could not be made durable
};

struct PatchEnd {
    PatchFailure failure;
    const char* reason;        // malformed: the line's fault; reserve, write, read_back, sync: why
    int error;                 // input_read, file_read: the errno
    uint64_t line;             // malformed, overlap, other_size, past_end: the input line, from 1
    uint64_t offset;           // overlap: the row's; past_end: the first such byte's offset;
                               // file_read, reserve, write, read_back: where
    uint64_t size;             // past_end, other_size: the file's length in bytes
    uint64_t dump_size;        // other_size: the length the File: line gives
    uint64_t row_line;         // overlap: the line of the row before, whose bytes are
    uint64_t row_from, row_to; // [row_from, row_to)
    uint64_t written;          // write: bytes written before the failure
    uint64_t written_from, written_to; // write, with written: the first and last of them
    const char* unsynced; // write, with written: why they could not be made durable, or null
};
