#include "dir_search.h"

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>
#include <set>
#include <sys/stat.h>
#include <utility>

// Every name in dir but "." and ".."; empty when dir cannot be read.
static std::vector<std::string> read_dir_names(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    closedir(d);
    return names;
}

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
        struct stat st;
        if (stat(path_in(search.dir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        match.name = name;
        match.stamp = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        return true;
    }
    return false;
}

// The current directory's names, each under its ASCII-lower-cased form, in order of
// that form and then of the name; read on the first lookup that needs it. A set, so
// that a module learnt after each build goes in without moving the rest.
using FoldedName = std::pair<std::string, std::string>;
static std::set<FoldedName> folded_names;
static bool folded_names_read = false;

static std::string fold_case(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

std::vector<std::string> names_ignoring_case(std::string_view name) {
    if (!folded_names_read) {
        folded_names.clear();
        for (std::string& n : read_dir_names(".")) folded_names.emplace(fold_case(n), std::move(n));
        folded_names_read = true;
    }
    const std::string key = fold_case(name);
    std::vector<std::string> found;
    for (auto it = folded_names.lower_bound({key, ""});
         it != folded_names.end() && it->first == key; ++it)
        found.push_back(it->second);
    return found;
}

void learn_module(std::string_view module, bool run_succeeded) {
    if (!folded_names_read) return; // the first lookup reads the directory as it is then
    std::string upper(module);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const std::string& name : {std::string(module), upper, fold_case(module)}) {
        struct stat st;
        if (lstat(name.c_str(), &st) != 0) continue;
        folded_names.emplace(fold_case(name), name);
        return;
    }
    if (run_succeeded) forget_current_dir();
}

void forget_current_dir() {
    folded_names.clear();
    folded_names_read = false;
}
