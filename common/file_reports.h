// The reports on standard output and error that every mode of QUILLMOR makes of a file
// it was given: the file's name as messages show it, an open that failed, a read that
// failed. They write; the caller chooses the exit status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// name as every message outside the screen shows it, wherever the message goes
// (shown_name in the locale's form).
std::string name_for(const char* name);

// "Error opening File 'NAME'" on to (the editor's start-up tells it on standard output;
// the dump and patch modes, whose standard output is the dump alone, on standard error),
// then the reason on standard error.
void report_open_failure(const char* path, const char* reason, FILE* to);

// A read of the file name that failed at offset with error, on standard error.
void report_read_failure(const char* name, uint64_t offset, int error);
