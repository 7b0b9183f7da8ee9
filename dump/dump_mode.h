// Dump mode's driver: the blocks of a file as text on standard output, read by the dump's
// one reader (dump_read), made by the formatters (dump_text, dump_colour) and sent by its
// transport (dump_output). A large file's text is made by several threads at once and
// written by one. It reads and writes, and tells how it ended; the run of
// quillmor d (dump_report) chooses the messages and the exit status.
#pragma once

#include "dump_read.h"

#include <cstdint>

// How every block of the dump is written, on every path that makes block text (one
// thread, the workers, the holes of a sparse file): one field an option of the form.
struct DumpFormat {
    bool utf8 = false;   // the character column as CP437's glyphs in UTF-8, else the raw bytes
    bool colour = false; // each byte in the colour of its class
    // -a: each block after the dump's first whose 256 bytes are all the file's and all
    // zero is the one line "*" (dump_zero_block_line), in place of its column line and rows
    bool autoskip = false;
};

// What the command line asks of the dump.
struct DumpOptions {
    uint64_t start = 0;      // the first byte wanted (-s); the dump begins at its block
    uint64_t length = 0;     // with has_length, the bytes wanted (-l)
    bool has_length = false; // whether the dump ends after length bytes, not at the file's end
    DumpFormat format;       // how the blocks are written
};

// Writes the header for name and the file's whole size, and the blocks that options ask
// for of the open file fd, to standard output. The header shows name as every message
// does (shown_name, in the form options.format.utf8 says): control bytes and bytes that
// are no character as \xNN, so that the line stays one line and sends the terminal nothing.
DumpEnd dump_file(int fd, const char* name, const DumpOptions& options = {});
