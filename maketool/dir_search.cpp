#include "dir_search.h"

#include "dir_names.h"

#include <algorithm>
#include <fnmatch.h>
#include <string_view>
#include <utility>

static std::string path_in(const std::string& dir, const std::string& name) {
    if (dir == ".") return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool find_first(DirSearch& search, const char* pattern, DirMatch& match) {
    std::string_view p = pattern;
    size_t slash = p.rfind('/');
    std::string base(slash == std::string_view::npos ? p : p.substr(slash + 1));
    search.dir = slash == std::string_view::npos ? "."
                 : slash == 0                    ? "/"
                                                 : std::string(p.substr(0, slash));
    search.names.clear();
    search.next = 0;
    for (std::string& n : read_dir_names(search.dir))
        if (fnmatch(base.c_str(), n.c_str(), FNM_CASEFOLD) == 0)
            search.names.push_back(std::move(n));
    std::sort(search.names.begin(), search.names.end());
    return find_next(search, match);
}

bool find_next(DirSearch& search, DirMatch& match) {
    while (search.next < search.names.size()) {
        const std::string& name = search.names[search.next++];
        if (!read_stamp(path_in(search.dir, name).c_str(), match.stamp)) continue;
        match.name = name;
        return true;
    }
    return false;
}
