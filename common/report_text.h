// Texts the program writes outside its screen, on standard output and error, that
// carry a file's name: the name made harmless for a terminal, and the report of
// write-backs that failed. Pure functions; the entry point writes them.
#pragma once

#include <cstdint>
#include <string>

// name as it may be written where it goes: to a terminal (to_terminal), every control
// character shows as '?', as ls shows them, so that no name can send the terminal
// commands: bytes 0x00 to 0x1F and 0x7F, and, as the locale reads the name, C1 controls
// and bytes that are no character (in a UTF-8 locale a byte that is not part of valid
// UTF-8, otherwise every byte from 0x80 on). Redirected output keeps name as given.
std::string shown_name(const char* name, bool to_terminal, bool utf8);

// The line for standard error that tells that the first failed write-back of the run,
// of the window at offset in the file path, did not reach the file, and how many more
// failed after it; path already made fit for where the line goes.
std::string lost_writes_line(const std::string& path, uint64_t offset, const char* reason,
                             uint32_t count);
