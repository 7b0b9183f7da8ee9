// Texts the program writes outside its screen, on standard output and error, that
// carry a file's name: the name made harmless for a terminal, and the report of
// write-backs that failed. Pure functions; their callers write them.
#pragma once

#include <cstdint>
#include <string>

// name as every message outside the editor's screen writes it, wherever it goes, so
// that no name can send a terminal commands or break a line in two: each control byte
// (0x00 to 0x1F, 0x7F) and, as the locale reads the name, each C1 control and each byte
// that is no character (in a UTF-8 locale a byte that is not part of valid UTF-8,
// otherwise every byte from 0x80 on) as \xNN, two upper-case hex digits.
std::string shown_name(const char* name, bool utf8);

// The line for standard error that tells that the first failed write-back of the run,
// of the window at offset in the file path, did not reach the file, and how many more
// failed after it; path already made fit for where the line goes.
std::string lost_writes_line(const std::string& path, uint64_t offset, const char* reason,
                             uint32_t count);
