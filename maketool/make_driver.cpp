#include "make_driver.h"

#include "ascii_case.h"
#include "cp437_utf8.h"
#include "dir_search.h"
#include "file_stamps.h"
#include "messages.h"
#include "module_build.h"
#include "run_control.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>
#include <utility>
#include <vector>

bool take_option_word(MakeSettings& settings, std::string_view word) {
    TextBuf<128>& prefix = settings.command_prefix;
    if (word.size() + 1 > prefix.capacity - prefix.len) return false;
    prefix.append(word);
    // The test runs over the whole prefix; "A86 " holds neither text.
    if (prefix.contains("+o") || prefix.contains("+O")) settings.out_ext = {".OBJ", 4};
    prefix.append(" ");
    return true;
}

std::string out_module_name(std::string_view source, std::string_view ext) {
    const size_t stem = std::min<size_t>(source.find('.'), 13);
    return std::string(source.substr(0, stem)).append(ext);
}

// CP437 bytes; string pieces end after each escape so that no letter joins its digits.
static const char usage_cp437[] =
    "VEMBRO V1.01  Make-Utility f\x81"
    "r den Assembler A86\n"
    "Aufruf: VEMBRO [<a86-optionen>] quelldatei\n"
    "\n"
    "Es k\x94"
    "nnen die \x81"
    "blichen Optionen an A86 \x81"
    "bergeben werden. Standardm\x84\xE1"
    "ig werden\n"
    "COM-Dateien erzeugt. Die Option +O veranla\xE1"
    "t A86 beispielsweise, OBJ-Dateien\n"
    "zu erzeugen.\n"
    "\n"
    "Bei Angabe der A86-Quelldatei sind Wildcards zul\x84"
    "ssig. Es werden nur diejenigen\n"
    "Module im aktuellen Verzeichnis assembliert,\n"
    "\n"
    "  a) zu denen noch kein OBJ- bzw. COM-Modul existiert, oder\n"
    "\n"
    "  b) deren Erstellungsdatum/-uhrzeit nicht mit dem der zugeh\x94"
    "rigen\n"
    "     OBJ- bzw. COM-Module \x81"
    "bereinstimmt.\n"
    "\n"
    "Die im Sourcecode als Remark hinter #INCLUDE oder #LINK angegebenen Dateien\n"
    "werden beim Assemblieren mit einbezogen.\n";

std::string usage_text(bool utf8_locale) {
    return utf8_locale ? cp437_text_to_utf8(usage_cp437) : usage_cp437;
}

// The extra line of the --help text, after the usage text.
static const char dry_run_line[] =
    "\nMit --dry-run als erstem Wort werden die A86-Aufrufe nur angezeigt.\n";

// What one run knows beyond the current match.
struct RunState {
    MakeSettings settings;
    bool dry_run = false; // write the A86 command lines instead of running them
    bool failed = false;  // some source could not be built; a line on standard error said why
    // For each module name, lower-cased: how many sources of the run have a module of
    // that name but for case. Only a module that no other source can claim is looked
    // for in another case.
    std::map<std::string, int> module_claims;
    // For a module name claimed by several sources: the module file an earlier one of
    // them has, and that source, so that a later one never takes the same file.
    std::map<std::string, std::pair<std::string, std::string>> claimed_files;
};

static void count_claims(RunState& run, const std::vector<std::string>& sources) {
    for (const std::string& source : sources)
        ++run.module_claims[lower_case(out_module_name(source, run.settings.out_ext.view()))];
}

// The source's stamp as it was before the build, set on the output module; only on a
// module this build wrote, so that one left from an earlier build never passes as
// current (an A86 wrapper may report success for a run that wrote nothing). False, with
// the reason told, when the module cannot be made current.
static bool copy_stamp(const Stamp& source_stamp, const std::string& source,
                       const TextBuf<128>& out_name, bool fold, bool was_present,
                       const Stamp& old_stamp, std::string& found) {
    Stamp out_stamp;
    if (!probe_file(out_name.text, found, out_stamp, fold) ||
        (was_present && out_stamp == old_stamp)) {
        report_not_assembled(source,
                             "A86 exited with status 0 but wrote no " + std::string(out_name.text));
        return false;
    }
    if (set_stamp(found, source_stamp)) return true;
    error_line("VEMBRO: cannot give " + found + " the time of " + source + ": " + strerror(errno));
    return false;
}

// After an interrupted build: the module A86 was writing is not current, and a half
// file must not stay. One it did not touch stays as it was.
static void remove_written_module(const TextBuf<128>& out_name, bool fold, bool was_present,
                                  const Stamp& old_stamp) {
    std::string found;
    Stamp out_stamp;
    if (!probe_file(out_name.text, found, out_stamp, fold)) return;
    if (was_present && out_stamp == old_stamp) return;
    error_line("VEMBRO: Removing " + found);
    if (unlink(found.c_str()) != 0)
        error_line("VEMBRO: cannot remove " + found + ": " + strerror(errno));
}

// Whether the module file found for source is one an earlier source of the run has
// under another spelling; told when it is.
static bool taken_by_another(const RunState& run, const std::string& key, const std::string& source,
                             const std::string& out_name, const std::string& found) {
    auto earlier = run.claimed_files.find(key);
    if (earlier == run.claimed_files.end()) return false;
    const auto& [file, owner] = earlier->second;
    if (!same_file(file, found)) return false;
    report_not_assembled(source, "its module " + out_name + " is the file " + file + " of " +
                                     owner + " (names differing in case only are one file here)");
    return true;
}

// Steps through one match; false when the source could not be built.
static bool make_match(const DirMatch& match, RunState& run) {
    // A name of 127 characters would leave no room for the blank after it on the
    // command line; told before the module is looked at.
    if (match.name.size() > 126) {
        report_not_assembled(match.name, "its name is longer than 126 characters");
        return false;
    }
    TextBuf<128> out_name;
    out_name.append(out_module_name(match.name, run.settings.out_ext.view()));
    const std::string key = lower_case(out_name.view());
    const bool shared = run.module_claims[key] > 1;
    std::string found;
    Stamp out_stamp;
    const bool present = probe_file(out_name.text, found, out_stamp, !shared);
    if (present && shared && taken_by_another(run, key, match.name, out_name.text, found))
        return false;
    if (present && out_stamp == match.stamp) {
        output_line("VEMBRO: File " + std::string(out_name.text) + " is up to date");
        if (shared) run.claimed_files.emplace(key, std::make_pair(found, match.name));
        return true;
    }
    // Taken before the assembler starts: a source saved while it runs keeps the module
    // out of date.
    std::string source_found;
    Stamp source_stamp;
    const bool have_source = probe_file(match.name.c_str(), source_found, source_stamp);
    const Build built =
        build_module(match.name, out_name.view(), run.settings.command_prefix.view(), run.dry_run);
    switch (built.result) {
    case BuildResult::shown: return true;
    case BuildResult::not_run:
    case BuildResult::failed: return false;
    case BuildResult::interrupted:
        remove_written_module(out_name, !shared, present, out_stamp);
        end_by_signal(built.signal);
    case BuildResult::assembled: break;
    }
    if (!have_source) {
        report_not_assembled(match.name, "its time could not be read before A86 ran");
        return false;
    }
    if (!copy_stamp(source_stamp, source_found, out_name, !shared, present, out_stamp, found))
        return false;
    if (shared) run.claimed_files.emplace(key, std::make_pair(found, match.name));
    return true;
}

// The usage text's first line up to its two blanks: "VEMBRO V1.01".
static std::string version_line() {
    const std::string_view banner = usage_cp437;
    return std::string(banner.substr(0, banner.find("  "))) + "\n";
}

// The exit status of a run that got as far as status: 2 when writing its messages
// failed.
static int finish(int status) {
    return output_failed() ? 2 : status;
}

// Exit statuses: nothing failed, the usage text, a source could not be built.
static const int status_done = 255, status_usage = 1, status_failed = 2;

int make_driver_main(int argc, char** argv, bool utf8_locale) {
    take_signals();
    // Only these words alone; a source of that name is still reached as ./--help.
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        output_text(usage_text(utf8_locale) + dry_run_line);
        return finish(0);
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        output_text(version_line());
        return finish(0);
    }
    RunState run;
    // An extra first word; a source of that name is reached as ./--dry-run.
    if (argc >= 2 && strcmp(argv[1], "--dry-run") == 0) {
        run.dry_run = true;
        --argc;
        ++argv;
    }
    if (argc != 2 && argc != 3) {
        output_text(usage_text(utf8_locale));
        return finish(status_usage);
    }
    if (argc == 3 && !take_option_word(run.settings, argv[1])) {
        error_line("VEMBRO: Nothing assembled: the option word is longer than 122 characters");
        return finish(status_failed);
    }
    TextBuf<128> source_pattern;
    if (!source_pattern.append(argv[argc - 1])) {
        error_line("VEMBRO: Nothing assembled: the source pattern is longer than 127 characters");
        return finish(status_failed);
    }
    lock_current_dir();
    DirSearch search;
    DirMatch match;
    if (!find_first(search, source_pattern.text, match)) {
        if (search.error == 0) return finish(status_done);
        error_line("VEMBRO: Nothing assembled: cannot list " + search.dir + ": " +
                   strerror(search.error));
        return finish(status_failed);
    }
    count_claims(run, search.claimants);
    do {
        if (const int sig = pending_interrupt()) end_by_signal(sig);
        if (!make_match(match, run)) run.failed = true;
    } while (find_next(search, match));
    return finish(run.failed ? status_failed : status_done);
}
