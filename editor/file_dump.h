// Dump mode: the whole file as a hex dump on standard output, no screen, no keyboard.
#pragma once

// Dumps the file named by name when option begins with d or D; returns the exit status.
int dump_mode(const char* option, const char* name);
