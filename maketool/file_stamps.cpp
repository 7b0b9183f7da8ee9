/*
 * Reads and sets modification times through stat and utimensat, with probe_file trying the
 * spellings from next_spelling in turn until read_stamp accepts one.
 */
#include "file_stamps.h"

#include "dir_names.h"

#include <fcntl.h>
#include <sys/stat.h>

bool read_stamp(const char* path, Stamp& stamp) {
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return true;
}

bool probe_file(const char* name, std::string& found, Stamp& stamp, bool fold) {
    NameSpellings spellings{name, fold};
    while (const char* spelling = next_spelling(spellings)) {
        if (!read_stamp(spelling, stamp)) continue;
        // Copied, because the pointer may lead into spellings, which ends with this call.
        found = spelling;
        return true;
    }
    return false;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool set_stamp(const std::string& found, const Stamp& stamp) {
    // Access time first, modification time second; the flag 0 below follows a symbolic link, as
    // stat does in read_stamp.
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(stamp.sec), stamp.nsec}};
    return utimensat(AT_FDCWD, found.c_str(), times, 0) == 0;
}
