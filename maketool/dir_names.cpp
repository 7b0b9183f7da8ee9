#include "dir_names.h"

#include "ascii_case.h"

#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>

std::vector<std::string> read_dir_names(const std::string& dir) {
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

// The current directory's names, each under its ASCII-lower-cased form, in order of
// that form and then of the name; read on the first lookup that needs it. A set, so
// that a module learnt after each build goes in without moving the rest.
using FoldedName = std::pair<std::string, std::string>;
static std::set<FoldedName> folded_names;
static bool folded_names_read = false;

// The names in the current directory equal to name but for the case of ASCII letters,
// sorted.
static std::vector<std::string> names_ignoring_case(std::string_view name) {
    if (!folded_names_read) {
        folded_names.clear();
        for (std::string& n : read_dir_names("."))
            folded_names.emplace(lower_case(n), std::move(n));
        folded_names_read = true;
    }
    const std::string key = lower_case(name);
    std::vector<std::string> found;
    for (auto it = folded_names.lower_bound({key, ""});
         it != folded_names.end() && it->first == key; ++it)
        found.push_back(it->second);
    return found;
}

const char* next_spelling(NameSpellings& spellings) {
    if (spellings.next == 0) {
        spellings.next = 1;
        return spellings.name;
    }
    const bool bare = std::string_view(spellings.name).find('/') == std::string_view::npos;
    if (spellings.next == 1 && bare) spellings.others = names_ignoring_case(spellings.name);
    if (spellings.next > spellings.others.size()) return nullptr;
    return spellings.others[spellings.next++ - 1].c_str();
}

void learn_module(std::string_view module, bool run_succeeded) {
    if (!folded_names_read) return; // the first lookup reads the directory as it is then
    for (const std::string& name : {std::string(module), upper_case(module), lower_case(module)}) {
        struct stat st;
        if (lstat(name.c_str(), &st) != 0) continue;
        folded_names.emplace(lower_case(name), name);
        return;
    }
    if (run_succeeded) forget_current_dir();
}

void forget_current_dir() {
    folded_names.clear();
    folded_names_read = false;
}
