// The directory search: the regular files whose names match a wildcard pattern,
// sorted by name, hidden ones included, directories never. The pattern's directory
// part ends at its last '/'; the names delivered are bare. Matching ignores the case of
// ASCII letters only, whatever the locale. A pattern without wildcards is a name, looked
// up as it is first, so that a directory that may be searched but not listed still
// yields it. It knows nothing of what is done with a match.
#pragma once

#include "file_stamps.h"

#include <string>
#include <vector>

struct DirSearch {
    std::string dir;                    // the directory searched, "." when the pattern has none
    std::vector<std::string> names;     // matching names, sorted, read once at the start
    std::vector<std::string> claimants; // every name of the directory the pattern matches,
                                        //   delivered or not: the sources of the run
    size_t next = 0;                    // index into names of the next one to deliver
    int error = 0;                      // errno when the directory could not be listed
};

struct DirMatch {
    std::string name; // bare name, as the directory holds it
    Stamp stamp;      // the file's stamp when the match was delivered
};

// Whether name matches pattern as the search matches: ASCII case ignored, and every
// byte one character, whatever the locale.
bool name_matches(const std::string& pattern, const std::string& name);

// Reads the directory once and delivers its first regular-file match; false when
// nothing matches or the directory cannot be read (then error is set).
bool find_first(DirSearch& search, const char* pattern, DirMatch& match);
// The next match; false when there is none left. Files gone or no longer regular
// since find_first are passed over.
bool find_next(DirSearch& search, DirMatch& match);
