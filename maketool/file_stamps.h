// File stamps: a file's modification time at full precision, read, compared and
// copied. Names are looked up in the current directory as DOS would find them: the
// exact name first, else (unless told not to) a regular file whose name differs only
// in case. It knows nothing of sources and modules.
#pragma once

#include <cstdint>
#include <string>

struct Stamp {
    int64_t sec = 0; // seconds since the epoch
    long nsec = 0;   // nanoseconds within the second

    bool operator==(const Stamp&) const = default;
};

// The stamp of the regular file at path, taken as it stands; false, with stamp
// unchanged, when there is none.
bool read_stamp(const char* path, Stamp& stamp);

// Finds the regular file `name` in the current directory, by that spelling alone when
// fold is false; on success sets found to the name it has there and stamp to its
// modification time.
bool probe_file(const char* name, std::string& found, Stamp& stamp, bool fold = true);

// Whether the two names are one file (a file system that ignores case, or a hard link).
bool same_file(const std::string& a, const std::string& b);

// Sets the modification time of the file found, leaving its access time alone; no
// write access to the file is needed, only ownership.
bool set_stamp(const std::string& found, const Stamp& stamp);
