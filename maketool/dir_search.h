// The directory search: the regular files whose names match a wildcard pattern,
// sorted by name, hidden ones included, directories never. The pattern's directory
// part ends at its last '/'; the names delivered are bare. Also the case-insensitive
// name lookup in the current directory that stands for DOS's way of finding files.
#pragma once

#include "file_stamps.h"

#include <string>
#include <string_view>
#include <vector>

struct DirSearch {
    std::string dir;                // the directory searched, "." when the pattern has none
    std::vector<std::string> names; // matching names, sorted, read once at the start
    size_t next = 0;                // index into names of the next one to deliver
};

struct DirMatch {
    std::string name; // bare name, as the directory holds it
    Stamp stamp;      // the file's stamp when the match was delivered
};

// Reads the directory once and delivers its first regular-file match; false when
// nothing matches or the directory cannot be read.
bool find_first(DirSearch& search, const char* pattern, DirMatch& match);
// The next match; false when there is none left. Files gone or no longer regular
// since find_first are passed over.
bool find_next(DirSearch& search, DirMatch& match);

// The names in the current directory equal to name but for the case of ASCII
// letters, sorted; the directory is read on the first call and kept for the run, so
// a name listed may be gone since (callers check what they find).
std::vector<std::string> names_ignoring_case(std::string_view name);
// After an assembler run: the module it was to write is the one name a build adds,
// so the kept listing learns it, as written or in all upper or all lower case (a DOS
// assembler's habit). When a run that succeeded left it under none of those, the
// directory is read afresh at the next lookup.
void learn_module(std::string_view module, bool run_succeeded);
// Drops the kept listing, after the directory changed in ways nobody told it.
void forget_current_dir();
