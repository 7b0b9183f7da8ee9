// Source and link files read as DOS text streams: carriage returns are dropped and a
// Ctrl-Z byte ends the text. Names are found in the current directory the DOS way
// (exact, else ignoring case); only regular files open.
#pragma once

#include <cstdint>
#include <cstdio>

struct TextFile {
    FILE* file = nullptr; // the open stream; nullptr when closed
    bool ended = false;   // the text is over: Ctrl-Z, end of file or a read error
    uint64_t dev = 0;     // device and inode of the file, to tell when
    uint64_t ino = 0;     //   a chain of link files comes back to one already read
};

bool open_text(const char* name, TextFile& text);
// The next character of the text, or EOF once the text is over.
int text_getc(TextFile& text);
void close_text(TextFile& text);
