#include "make_driver.h"

#include "cp437_utf8.h"
#include "match_steps.h"
#include "messages.h"
#include "module_build.h"
#include "parallel_builds.h"
#include "run_control.h"
#include "run_words.h"

#include <cstring>
#include <string>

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

// Steps through one match, A86 writing straight to VEMBRO's own output; false when the
// source could not be built.
static bool make_match(const DirMatch& match, RunState& run) {
    MatchWork w;
    w.match = match;
    switch (check_match(w, run)) {
    case Check::done: return true;
    case Check::failed: return false;
    case Check::build: break;
    }
    const Build built = build_module(w.match.name, w.out_name.view(),
                                     run.settings.command_prefix.view(), run.dry_run);
    const bool made = after_build(w, run, built);
    if (built.result == BuildResult::interrupted) end_by_signal(built.signal);
    return made;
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

// The usage text and the lines on VEMBRO's own words after it.
static std::string help_text(bool utf8_locale) {
    const std::string text = usage_cp437 + help_lines();
    return utf8_locale ? cp437_text_to_utf8(text) : text;
}

int make_driver_main(int argc, char** argv, bool utf8_locale) {
    take_signals();
    RunState run;
    const RunWords line = read_run_words(argc - 1, argv + 1, run);
    switch (line.mode) {
    case RunMode::help: output_text(help_text(utf8_locale)); return finish(0);
    case RunMode::version: output_text(version_line()); return finish(0);
    case RunMode::usage: output_text(usage_text(utf8_locale)); return finish(status_usage);
    case RunMode::refused: error_line(line.refusal); return finish(status_usage);
    case RunMode::run: break;
    }
    if (line.option_word && !take_option_word(run.settings, line.option_word)) {
        error_line("VEMBRO: Nothing assembled: the option word is longer than 122 characters");
        return finish(status_failed);
    }
    TextBuf<128> source_pattern;
    if (!source_pattern.append(line.pattern)) {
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
    if (run.jobs > 1 && !run.dry_run) {
        make_in_parallel(search, match, run);
        return finish(run.failed ? status_failed : status_done);
    }
    do {
        if (const int sig = pending_interrupt()) end_by_signal(sig);
        if (!make_match(match, run)) run.failed = true;
    } while (find_next(search, match));
    return finish(run.failed ? status_failed : status_done);
}
