// The steps every match of a run goes through, whether built one after the other or
// several at once: the settings fixed from the command line and the module-name rule,
// what a run knows of its sources' modules, the check before a build (up to date,
// refused, to be built) and the stamp copy after it. It starts nothing itself.
#pragma once

#include "dir_search.h"
#include "file_stamps.h"
#include "module_build.h"
#include "text_buf.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Fixed before the search starts and only read afterwards.
struct MakeSettings {
    TextBuf<128> command_prefix = {"A86 ", 4}; // "A86 ", then the option word and a blank
    TextBuf<5> out_ext = {".COM", 4};          // ".OBJ" when the option word holds +o or +O
};

// Takes the option word into the prefix and chooses the output extension; false,
// with the settings unchanged, when the prefix could not hold it.
bool take_option_word(MakeSettings& settings, std::string_view word);

// The output module of a source: its name cut at the first '.' (and after 13
// characters at the latest), then ext. FOO.A86 gives FOO.COM, PROG gives PROG.COM.
std::string out_module_name(std::string_view source, std::string_view ext);

// What one run knows beyond the current match.
struct RunState {
    MakeSettings settings;
    bool dry_run = false; // write the A86 command lines instead of running them
    int jobs = 1;         // A86 runs at once; 1 builds one source after the other
    bool failed = false;  // some source could not be built; a line on standard error said why
    // For each module name, lower-cased: how many sources of the run have a module of
    // that name but for case. Only a module that no other source can claim is looked
    // for in another case.
    std::map<std::string, int> module_claims;
    // For a module name claimed by several sources: the module files the earlier ones of
    // them have, each with its source, so that a later one never takes any of those files.
    // Several, because sources that differ in case (A.a86, a.a86) each have a file of their own.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> claimed_files;
};

// Counts, for each module name but for case, the sources of the run that have it.
void count_claims(RunState& run, const std::vector<std::string>& sources);

// One match on its way through the steps: what its check found, which the build and the
// stamp after it go on from.
struct MatchWork {
    DirMatch match;
    TextBuf<128> out_name;
    std::string key;      // the module's name, lower-cased
    bool shared = false;  // another source of the run has a module of that name but for case
    bool present = false; // the module was there before the build
    Stamp out_stamp;      // its stamp then
    std::string found;    // the name it was found under
    bool have_source = false;
    std::string source_found; // the source's name as found, and its stamp before the build
    Stamp source_stamp;
};

enum class Check {
    done,   // up to date: nothing to build
    failed, // refused, with the reason told
    build,  // to be built
};

// The steps before the build: the module looked for and tested, the source's stamp taken.
Check check_match(MatchWork& w, RunState& run);

// The steps after the build: the stamp copy; false when the source could not be built.
// After an interrupted build the module is removed when A86 wrote to it; what follows
// is the caller's.
bool after_build(MatchWork& w, RunState& run, const Build& built);
