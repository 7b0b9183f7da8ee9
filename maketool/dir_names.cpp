#include "dir_names.h"

#include "ascii_case.h"

#include <cerrno>
#include <dirent.h>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

bool read_dir_names(const std::string& dir, std::vector<std::string>& names) {
    names.clear();
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    while (dirent* e = readdir(d)) {
        std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    closedir(d);
    return true;
}

// The current directory's names, each under its ASCII-lower-cased form, in order of
// that form and then of the name; read on the first lookup that needs it. A set, so
// that a module learnt after each build goes in without moving the rest.
using FoldedName = std::pair<std::string, std::string>;
static std::set<FoldedName> folded_names;
static bool folded_names_read = false;
// The inotify descriptor watching the current directory since the listing was read;
// -1 when it is not watched.
static int dir_watch = -1;

// Watches the current directory for names coming and going, from before it is read,
// so that no change between the listing and the first build is missed.
static void watch_current_dir() {
    if (dir_watch >= 0) return;
    dir_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (dir_watch < 0) return;
    const uint32_t changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR |
                             IN_EXCL_UNLINK | IN_DELETE_SELF | IN_MOVE_SELF;
    if (inotify_add_watch(dir_watch, ".", changes) < 0) {
        close(dir_watch);
        dir_watch = -1;
    }
}

static void read_current_dir() {
    folded_names.clear();
    watch_current_dir();
    std::vector<std::string> names;
    read_dir_names(".", names);
    for (std::string& n : names) folded_names.emplace(lower_case(n), std::move(n));
    folded_names_read = true;
}

// The names in the current directory equal to name but for the case of ASCII letters,
// sorted.
static std::vector<std::string> names_ignoring_case(std::string_view name) {
    if (!folded_names_read) read_current_dir();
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
    if (spellings.next == 1 && bare && spellings.fold)
        spellings.others = names_ignoring_case(spellings.name);
    if (spellings.next > spellings.others.size()) return nullptr;
    return spellings.others[spellings.next++ - 1].c_str();
}

// Applies the changes the watch has seen to the kept listing; false when they cannot
// all be told (the queue overflowed, the directory itself went), so the listing is stale.
static bool apply_dir_changes() {
    alignas(inotify_event) char events[16384];
    for (;;) {
        const ssize_t got = read(dir_watch, events, sizeof events);
        if (got < 0) return errno == EAGAIN || errno == EINTR;
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                return false;
            if (e->len == 0) continue;
            std::string name = e->name; // NUL-padded to its length
            if (e->mask & (IN_CREATE | IN_MOVED_TO))
                folded_names.emplace(lower_case(name), std::move(name));
            else
                folded_names.erase({lower_case(name), name});
        }
    }
}

void learn_module(std::string_view module, bool run_succeeded) {
    if (!folded_names_read) return; // the first lookup reads the directory as it is then
    if (dir_watch >= 0) {
        if (!apply_dir_changes()) forget_current_dir();
        return;
    }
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
    if (dir_watch >= 0) close(dir_watch);
    dir_watch = -1;
}
