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
#include <deque>
#include <map>
#include <sys/mman.h>
#include <sys/stat.h>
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

// Whether the module file found for source is one an earlier source of the run has,
// under its own name or another spelling; told when it is.
static bool taken_by_another(const RunState& run, const std::string& key, const std::string& source,
                             const std::string& out_name, const std::string& found) {
    auto earlier = run.claimed_files.find(key);
    if (earlier == run.claimed_files.end()) return false;
    const auto& [file, owner] = earlier->second;
    if (!same_file(file, found)) return false;
    // One name for two sources (a.a86 and a.b.a86 both give a.COM), or two names that
    // differ in case only and reach one file.
    if (file == out_name)
        report_not_assembled(source, "its module " + out_name + " is also the module of " + owner);
    else
        report_not_assembled(source, "its module " + out_name + " is the file " + file + " of " +
                                         owner +
                                         " (names differing in case only are one file here)");
    return true;
}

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
static Check check_match(MatchWork& w, RunState& run) {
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
        if (w.shared) run.claimed_files.emplace(w.key, std::make_pair(w.found, w.match.name));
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
static bool after_build(MatchWork& w, RunState& run, const Build& built) {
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
    if (w.shared) run.claimed_files.emplace(w.key, std::make_pair(w.found, w.match.name));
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

// A match built beside others. Everything told for it, VEMBRO's lines and what its A86
// wrote, is held back until every match before it has been told, so that the output reads
// as that of a run that builds one source after the other.
struct Job {
    MatchWork work;
    HeldLines lines;          // what is told for it so far, in order
    TextBuf<512> command;     // its A86 command line
    pid_t pid = -1;           // its A86 while it runs
    OutputCapture capture;    // where that A86 writes
    bool done = false;        // all is told; it waits only for its turn
    bool interrupted = false; // an interrupting signal came while its A86 ran
};

struct Parallel {
    RunState& run;
    int jobs;                   // at most so many A86 runs at once
    bool merged;                // standard output and error are one file: A86 gets one capture
    std::deque<Job> queue = {}; // the oldest match not yet told and those after it, in order
    int running = 0;
    int interrupt = 0; // the first interrupting signal, once one came
};

// Whether standard output and standard error are one file (a terminal, a log taking both),
// where the order between A86's two streams shows.
static bool outputs_merged() {
    struct stat out, err;
    return fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
           out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

// A file in memory for A86's output; -1 when there is none to be had, and A86 then
// writes straight to VEMBRO's own output.
static int capture_file() {
    return memfd_create("A86 output", MFD_CLOEXEC);
}

// Everything written into a capture file.
static std::string captured(int fd) {
    std::string text;
    char chunk[16384];
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, chunk, sizeof chunk, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;
        text.append(chunk, static_cast<size_t>(got));
        at += got;
    }
}

// A86's output taken into the job's lines, and its capture files closed.
static void take_capture(Job& job) {
    OutputCapture& c = job.capture;
    if (c.out >= 0) {
        const std::string out = captured(c.out);
        if (!out.empty()) relay_output(false, out);
        close(c.out);
    }
    if (c.err >= 0 && c.err != c.out) {
        const std::string err = captured(c.err);
        if (!err.empty()) relay_output(true, err);
        close(c.err);
    }
    c = {};
}

// The steps after a job's A86 has ended, or was never started after an interrupt.
static void conclude(Parallel& p, Job& job, const RunOutcome& outcome) {
    hold_lines(&job.lines);
    take_capture(job);
    const Build built = assembler_result(outcome, job.command.view(), job.work.match.name,
                                         job.work.out_name.view());
    if (!after_build(job.work, p.run, built)) p.run.failed = true;
    hold_lines(nullptr);
    if (job.pid > 0) --p.running;
    job.pid = -1;
    job.done = true;
}

// Writes out what is told for the oldest matches, as far as they are done.
static void tell_done(Parallel& p) {
    while (!p.queue.empty() && p.queue.front().done) {
        release_lines(p.queue.front().lines);
        p.queue.pop_front();
    }
}

// Passes an interrupting signal on to every A86 that runs; no further one starts.
static void interrupt_all(Parallel& p, int sig) {
    if (p.interrupt == 0) p.interrupt = sig;
    for (Job& job : p.queue) {
        if (job.pid <= 0) continue;
        kill(job.pid, sig);
        job.interrupted = true;
    }
}

// Waits until an A86 ends, or an interrupting signal comes, and acts on it.
static void wait_for_one(Parallel& p) {
    int status = 0, sig = 0;
    const pid_t pid = wait_for_any_child(status, sig);
    if (pid == 0) {
        interrupt_all(p, sig);
        return;
    }
    const int error = errno;
    for (Job& job : p.queue) {
        if (job.pid <= 0 || (pid > 0 && job.pid != pid)) continue;
        RunOutcome outcome;
        outcome.started = true;
        if (pid > 0)
            take_status(outcome, status);
        else
            outcome.error = error; // no A86 can be waited for: each running one is told so
        if (job.interrupted) outcome.interrupt = p.interrupt;
        conclude(p, job, outcome);
        if (pid > 0) break;
    }
    tell_done(p);
}

// Whether an A86 runs for a module of the name key but for case, which the next one of
// that name waits for, so that the two never write one file at once and the second
// finds what the first left.
static bool key_running(const Parallel& p, const std::string& key) {
    return std::any_of(p.queue.begin(), p.queue.end(),
                       [&](const Job& job) { return job.pid > 0 && job.work.key == key; });
}

// The steps of one match up to its A86's start.
static void start_job(Parallel& p, const DirMatch& match) {
    Job& job = p.queue.emplace_back();
    job.work.match = match;
    hold_lines(&job.lines);
    job.done = true;
    const Check check = check_match(job.work, p.run);
    if (check == Check::failed) p.run.failed = true;
    if (check == Check::build) {
        if (!build_command(job.work.match.name, job.work.out_name.view(),
                           p.run.settings.command_prefix.view(), job.command)) {
            p.run.failed = true;
        } else if (const int sig = pending_interrupt()) {
            interrupt_all(p, sig);
            after_build(job.work, p.run, {BuildResult::interrupted, sig});
        } else {
            job.capture.out = capture_file();
            job.capture.err = p.merged || job.capture.out < 0 ? job.capture.out : capture_file();
            RunOutcome outcome;
            job.pid = start_command(job.command.view(), job.capture, outcome);
            if (job.pid > 0) {
                ++p.running;
                job.done = false;
            } else {
                take_capture(job);
                assembler_result(outcome, job.command.view(), job.work.match.name,
                                 job.work.out_name.view());
                p.run.failed = true;
            }
        }
    }
    hold_lines(nullptr);
}

// The run with up to jobs A86 runs at once, from the match found first on. Told, built and
// stamped as make_match does one after the other; an interrupt stops every A86 that runs,
// and each module one of them was writing is removed.
static void make_in_parallel(DirSearch& search, DirMatch& match, RunState& run) {
    Parallel p{run, run.jobs, outputs_merged()};
    do {
        if (const int sig = pending_interrupt()) interrupt_all(p, sig);
        const std::string key =
            lower_case(out_module_name(match.name, run.settings.out_ext.view()));
        const bool shared = run.module_claims[key] > 1;
        while (p.interrupt == 0 && (p.running >= p.jobs || (shared && key_running(p, key))))
            wait_for_one(p);
        if (p.interrupt != 0) break;
        start_job(p, match);
        tell_done(p);
    } while (find_next(search, match));
    while (p.running > 0) wait_for_one(p);
    tell_done(p);
    if (p.interrupt != 0) end_by_signal(p.interrupt);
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
