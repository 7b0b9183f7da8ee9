// The names a directory holds, and a name looked for in the current directory as DOS
// would find it: the name as written first, else one that differs from it only in the
// case of ASCII letters. It knows nothing of what a file holds or of its stamp; callers
// try each spelling with the check they need (open it, read its stamp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Every name in dir but "." and ".."; false, with errno set, when dir cannot be read.
bool read_dir_names(const std::string& dir, std::vector<std::string>& names);

// The spellings of one name, delivered in turn by next_spelling. The current directory
// is read on the first lookup that gets past the name as written and kept for the run,
// so a name delivered may be gone since (callers check what they find).
struct NameSpellings {
    const char* name;                     // the name as written
    bool fold = true;                     // other spellings count; false: the name alone
    std::vector<std::string> others = {}; // its other spellings in the directory, sorted
    size_t next = 0;                      // 0 before the name itself, then 1 + index into others
};

// The next spelling to try, or nullptr when none is left. A name with a directory part
// has only itself: only bare names are DOS names.
const char* next_spelling(NameSpellings& spellings);

// After an assembler run: the kept listing learns the names the run added or removed.
// The directory is watched from the first listing on, so this costs no new listing,
// whatever name the module got or whether there is one at all. Where it cannot be
// watched, the module is looked for as written or in all upper or all lower case (a DOS
// assembler's habit), and the directory is read afresh when it is under none of those.
void learn_module(std::string_view module, bool run_succeeded);
// Drops the kept listing, after the directory changed in ways nobody told it.
void forget_current_dir();
