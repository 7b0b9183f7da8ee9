// The listing of a file's bytes as code (quillmor d --disasm): one instruction a line on
// standard output, decoded by instruction_decode, from an offset for a length. It reads
// and writes, and tells how it ended; the program's entry chooses the messages and the
// exit status.
#pragma once

#include <cstdint>

// How a listing ended: both errors 0 when every line went out.
struct ListingEnd {
    int write_errno;    // the error that stopped writing (EPIPE: the reader went away)
    int read_errno;     // the error that stopped reading
    uint64_t failed_at; // where the failed read began
};

// Writes the lines of the instructions in the open file fd from start for length bytes
// (to the file's end without has_length, and never past it), each as instruction_line
// gives it, in mode. An instruction that would reach past the range's end is no
// instruction there: its first byte is listed as "db XXh", and the next byte goes on.
ListingEnd list_code(int fd, uint64_t start, uint64_t length, bool has_length, uint8_t mode);
