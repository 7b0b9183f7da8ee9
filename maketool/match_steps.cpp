#include "match_steps.h"

#include "ascii_case.h"
#include "messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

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

void count_claims(RunState& run, const std::vector<std::string>& sources) {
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

// Whether the module file found for source is one an earlier source of the run has,
// under its own name or another spelling; told when it is.
static bool taken_by_another(const RunState& run, const std::string& key, const std::string& source,
                             const std::string& out_name, const std::string& found) {
    auto earlier = run.claimed_files.find(key);
    if (earlier == run.claimed_files.end()) return false;
    for (const auto& [file, owner] : earlier->second) {
        if (!same_file(file, found)) continue;
        // One name for two sources (a.a86 and a.b.a86 both give a.COM), or two names that
        // differ in case only and reach one file.
        if (file == out_name)
            report_not_assembled(source,
                                 "its module " + out_name + " is also the module of " + owner);
        else
            report_not_assembled(source, "its module " + out_name + " is the file " + file +
                                             " of " + owner +
                                             " (names differing in case only are one file here)");
        return true;
    }
    return false;
}

// Notes that source has the module file found, for the later sources of its module name.
static void claim_file(RunState& run, const MatchWork& w) {
    if (w.shared) run.claimed_files[w.key].emplace_back(w.found, w.match.name);
}

// The steps before the build: the module looked for and tested, the source's stamp taken.
Check check_match(MatchWork& w, RunState& run) {
    // A name of 127 characters would leave no room for the blank after it on the
    // command line; told before the module is looked at.
    if (w.match.name.size() > 126) {
        report_not_assembled(w.match.name, "its name is longer than 126 characters");
        return Check::failed;
    }
    w.out_name.append(out_module_name(w.match.name, run.settings.out_ext.view()));
    w.key = lower_case(w.out_name.view());
    w.shared = run.module_claims[w.key] > 1;
    w.present = probe_file(w.out_name.text, w.found, w.out_stamp, !w.shared);
    if (w.present && w.shared &&
        taken_by_another(run, w.key, w.match.name, w.out_name.text, w.found))
        return Check::failed;
    if (w.present && w.out_stamp == w.match.stamp) {
        output_line("VEMBRO: File " + std::string(w.out_name.text) + " is up to date");
        claim_file(run, w);
        return Check::done;
    }
    // Taken before the assembler starts: a source saved while it runs keeps the module
    // out of date.
    w.have_source = probe_file(w.match.name.c_str(), w.source_found, w.source_stamp);
    return Check::build;
}

// The steps after the build: the stamp copy; false when the source could not be built.
// After an interrupted build the module is removed when A86 wrote to it; what follows
// is the caller's.
bool after_build(MatchWork& w, RunState& run, const Build& built) {
    switch (built.result) {
    case BuildResult::shown: return true;
    case BuildResult::not_run:
    case BuildResult::failed: return false;
    case BuildResult::interrupted:
        remove_written_module(w.out_name, !w.shared, w.present, w.out_stamp);
        return false;
    case BuildResult::assembled: break;
    }
    if (!w.have_source) {
        report_not_assembled(w.match.name, "its time could not be read before A86 ran");
        return false;
    }
    if (!copy_stamp(w.source_stamp, w.source_found, w.out_name, !w.shared, w.present, w.out_stamp,
                    w.found))
        return false;
    claim_file(run, w);
    return true;
}
