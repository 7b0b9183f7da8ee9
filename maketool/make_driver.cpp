#include "make_driver.h"

#include "cp437_utf8.h"
#include "match_steps.h"
#include "messages.h"
#include "module_build.h"
#include "parallel_builds.h"
#include "run_control.h"

#include <algorithm>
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

// The extra lines of the --help text, after the usage text.
static const char help_lines[] =
    "\nMit --dry-run als erstem Wort werden die A86-Aufrufe nur angezeigt.\n"
    "Mit --jobs N (oder --jobs=N) davor laufen bis zu N A86-Aufrufe zugleich.\n";

// The most A86 runs at once that --jobs takes.
static const int max_jobs = 256;

// The count of --jobs: decimal digits only, from 1 to max_jobs.
static bool take_job_count(std::string_view word, int& jobs) {
    if (word.empty() || word.size() > 9 ||
        !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int n = std::stoi(std::string(word));
    if (n < 1 || n > max_jobs) return false;
    jobs = n;
    return true;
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

int make_driver_main(int argc, char** argv, bool utf8_locale) {
    take_signals();
    // Only these words alone; a source of that name is still reached as ./--help.
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        output_text(usage_text(utf8_locale) + help_lines);
        return finish(0);
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        output_text(version_line());
        return finish(0);
    }
    RunState run;
    // Extra leading words, each at most once and in either order; a source of such a
    // name is reached as ./--dry-run.
    for (bool jobs_given = false;;) {
        if (!run.dry_run && argc >= 2 && strcmp(argv[1], "--dry-run") == 0) {
            run.dry_run = true;
            --argc;
            ++argv;
            continue;
        }
        if (jobs_given || argc < 2) break;
        const char* number = nullptr;
        int words = 0;
        if (strcmp(argv[1], "--jobs") == 0) {
            number = argc >= 3 ? argv[2] : nullptr;
            words = 2;
        } else if (strncmp(argv[1], "--jobs=", 7) == 0) {
            number = argv[1] + 7;
            words = 1;
        } else {
            break;
        }
        if (!number || !take_job_count(number, run.jobs)) {
            error_line(std::string("VEMBRO: --jobs takes a number from 1 to ") +
                       std::to_string(max_jobs) +
                       (number ? std::string(", not \"") + number + "\"" : std::string()));
            return finish(status_usage);
        }
        jobs_given = true;
        argc -= words;
        argv += words;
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
