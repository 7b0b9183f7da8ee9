/*
 * Turns a pattern into a sorted list of names and hands out those that are regular files, one per
 * call. find_first splits the pattern, lists the directory, fills the DirSearch and ends by
 * calling find_next for the first match. The position and both name lists live in the caller's
 * DirSearch, so find_first must run before find_next.
 */
#include "dir_search.h"

#include "dir_names.h"

#include <algorithm>
#include <cerrno>
#include <fnmatch.h>
#include <locale.h>
#include <string_view>
#include <sys/stat.h>
#include <utility>

static std::string path_in(const std::string& dir, const std::string& name) {
    if (dir == ".") return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool name_matches(const std::string& pattern, const std::string& name) {
    // In the C locale only A to Z fold, and '?' is one byte, as in a DOS name.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    // uselocale acts on the calling thread; the locale it had is put back before returning, so
    // other code keeps its character set.
    const locale_t was = uselocale(c_locale);
    const bool matched = fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    uselocale(was);
    return matched;
}

// What fnmatch would treat as more than a letter of the name.
static bool has_wildcards(std::string_view base) {
    return base.find_first_of("*?[\\") != std::string_view::npos;
}

bool find_first(DirSearch& search, const char* pattern, DirMatch& match) {
    std::string_view p = pattern;
    size_t slash = p.rfind('/');
    std::string base(slash == std::string_view::npos ? p : p.substr(slash + 1));
    search.dir = slash == std::string_view::npos ? "."
                 : slash == 0                    ? "/"
                                                 : std::string(p.substr(0, slash));
    search.names.clear();
    search.claimants.clear();
    search.next = 0;
    search.error = 0;
    std::vector<std::string> listing;
    const bool listed = read_dir_names(search.dir, listing);
    // Saved at once, since the stat below may overwrite errno.
    const int list_error = errno;
    for (std::string& n : listing)
        if (name_matches(base, n)) search.claimants.push_back(std::move(n));
    std::sort(search.claimants.begin(), search.claimants.end());
    struct stat st;
    if (!has_wildcards(base) && !base.empty() &&
        stat(path_in(search.dir, base).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // The name as written, alone, as DOS finds it; its other spellings still claim
        // their modules.
        search.names = {base};
        // Missing when the listing failed or the file system found the name under another case;
        // inserting at lower_bound keeps the order that binary_search relies on.
        if (!std::binary_search(search.claimants.begin(), search.claimants.end(), base))
            search.claimants.insert(
                std::lower_bound(search.claimants.begin(), search.claimants.end(), base), base);
        return find_next(search, match);
    }
    if (!listed) {
        search.error = list_error;
        return false;
    }
    search.names = search.claimants;
    return find_next(search, match);
}

bool find_next(DirSearch& search, DirMatch& match) {
    while (search.next < search.names.size()) {
        const std::string& name = search.names[search.next++];
        // next has already moved on, so a name passed over here is not tried again.
        if (!read_stamp(path_in(search.dir, name).c_str(), match.stamp)) continue;
        match.name = name;
        return true;
    }
    return false;
}
