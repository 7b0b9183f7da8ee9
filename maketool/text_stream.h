// Source and link files read as DOS text streams: carriage returns are dropped and a
// Ctrl-Z byte ends the text. Names are found in the current directory the DOS way
// (exact, else ignoring case); only regular files open.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct TextFile {
    FILE* file = nullptr; // the open stream; nullptr when closed
    bool ended = false;   // the text is over: Ctrl-Z, end of file or a read error
    uint64_t dev = 0;     // device and inode of the file, to tell when
    uint64_t ino = 0;     //   a chain of link files comes back to one already read
    int error = 0;        // after a failed open: errno, or not_regular
};

// The error of a name that opened but is no regular file (a FIFO, a device).
constexpr int not_regular = -1;

// False, with text.error telling why the name as written did not open, when no
// spelling of it opens as a regular file.
bool open_text(const char* name, TextFile& text);
// What a failed open's error says: strerror's text, or "not a regular file".
std::string open_error_text(int error);
// The next character of the text, or EOF once the text is over.
int text_getc(TextFile& text);
void close_text(TextFile& text);
