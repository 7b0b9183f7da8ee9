#include "file_stamps.h"

#include "dir_search.h"

#include <fcntl.h>
#include <sys/stat.h>

static bool regular_stamp(const char* name, Stamp& stamp) {
    struct stat st;
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return true;
}

bool probe_file(const char* name, std::string& found, Stamp& stamp) {
    if (regular_stamp(name, stamp)) {
        found = name;
        return true;
    }
    // A name with a directory part is taken as it stands; only bare names are DOS names.
    if (std::string_view(name).find('/') != std::string_view::npos) return false;
    for (const std::string& other : names_ignoring_case(name)) {
        if (!regular_stamp(other.c_str(), stamp)) continue;
        found = other;
        return true;
    }
    return false;
}

bool set_stamp(const std::string& found, const Stamp& stamp) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(stamp.sec), stamp.nsec}};
    return utimensat(AT_FDCWD, found.c_str(), times, 0) == 0;
}
