#include "parallel_builds.h"

#include "ascii_case.h"
#include "command_runner.h"
#include "dir_names.h"
#include "messages.h"
#include "run_control.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
    int interrupt = 0;               // the first interrupting signal, once one came
    bool short_told = false;         // the run has said that it runs fewer A86 at once
    bool files_may_run_short = true; // the descriptors' limit is near enough to be watched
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

// Whether error says that descriptors or processes have run short, for this process or
// the whole system: then an A86 that ends makes room.
static bool ran_short(int error) {
    return error == EMFILE || error == ENFILE || error == EAGAIN || error == ENOMEM;
}

// Descriptors a job takes between its check and its A86's start: its two capture files,
// the source or link file its scan reads (one at a time), and a listing of the directory.
static const int job_descriptors = 4;

// Whether job_descriptors more descriptors can be opened now; false, with errno set, when
// not. Each is closed again at once: nothing else opens one before the job takes them.
static bool descriptors_spare() {
    int spare[job_descriptors];
    int got = 0;
    while (got < job_descriptors && (spare[got] = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)) >= 0)
        ++got;
    const int error = errno;
    for (int i = 0; i < got; ++i) close(spare[i]);
    errno = error;
    return got == job_descriptors;
}

// Whether the run's descriptors could run out: false when the limit leaves room for the
// files of every job at once beyond all that is open now, so that nothing need be probed.
static bool files_may_run_short(int jobs) {
    rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return true;
    if (files.rlim_cur == RLIM_INFINITY) return false;
    std::vector<std::string> open;
    if (!read_dir_names("/proc/self/fd", open)) return true;
    // The lock, the directory's watch and a few more: room to spare.
    const rlim_t slack = 8;
    return open.size() + static_cast<rlim_t>(jobs) * job_descriptors + slack > files.rlim_cur;
}

// Says once, on standard error and at once rather than in the order of the sources, that
// the run waits for an A86 to end before it starts the next one, and why.
static void tell_short(Parallel& p, int error) {
    if (p.short_told) return;
    p.short_told = true;
    HeldLines* const held = holding_lines();
    hold_lines(nullptr);
    error_line(std::string("VEMBRO: running fewer A86 at once than --jobs allows: ") +
               strerror(error));
    hold_lines(held);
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

// Passes an interrupting signal on to every A86 run, each process of it; no further one
// starts.
static void interrupt_all(Parallel& p, int sig) {
    if (p.interrupt == 0) p.interrupt = sig;
    for (Job& job : p.queue) {
        if (job.pid <= 0) continue;
        signal_run(job.pid, sig);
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

// Starts the job's A86, its output caught. Where descriptors or processes run short while
// other A86 run, it waits for one of them to end and tries again, as often as it takes;
// false when the start failed otherwise (told), or an interrupt came first.
static bool start_a86(Parallel& p, Job& job) {
    for (;;) {
        if (const int sig = pending_interrupt()) interrupt_all(p, sig);
        if (p.interrupt != 0) {
            after_build(job.work, p.run, {BuildResult::interrupted, p.interrupt});
            return false;
        }
        job.capture.out = capture_file();
        job.capture.err = p.merged || job.capture.out < 0 ? job.capture.out : capture_file();
        RunOutcome outcome;
        int error = job.capture.out < 0 || job.capture.err < 0 ? errno : 0;
        if (error == 0 || !ran_short(error) || p.running == 0) {
            job.pid = start_command(job.command.view(), job.capture, outcome);
            if (job.pid > 0) return true;
            error = outcome.error;
        }
        take_capture(job);
        if (!ran_short(error) || p.running == 0) {
            assembler_result(outcome, job.command.view(), job.work.match.name,
                             job.work.out_name.view());
            return false;
        }
        // Not done while it waits, so that the wait cannot tell it and drop it.
        job.done = false;
        tell_short(p, error);
        wait_for_one(p);
        hold_lines(&job.lines);
        job.done = true;
    }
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
        } else if (start_a86(p, job)) {
            ++p.running;
            job.done = false;
        } else {
            p.run.failed = true;
        }
    }
    hold_lines(nullptr);
}

// The run with up to jobs A86 runs at once, from the match found first on. Told, built and
// stamped as in a run one after the other; an interrupt stops every A86 that runs,
// and each module one of them was writing is removed.
void make_in_parallel(DirSearch& search, DirMatch& match, RunState& run) {
    Parallel p{run, run.jobs, outputs_merged()};
    p.files_may_run_short = files_may_run_short(p.jobs);
    do {
        if (const int sig = pending_interrupt()) interrupt_all(p, sig);
        const std::string key =
            lower_case(out_module_name(match.name, run.settings.out_ext.view()));
        const bool shared = run.module_claims[key] > 1;
        while (p.interrupt == 0 && (p.running >= p.jobs || (shared && key_running(p, key))))
            wait_for_one(p);
        // Room for the job's files first, so that its check and scan never fail for want of
        // a descriptor that an A86 about to end would give back.
        while (p.interrupt == 0 && p.running > 0 && p.files_may_run_short && !descriptors_spare()) {
            tell_short(p, errno);
            wait_for_one(p);
        }
        if (p.interrupt != 0) break;
        start_job(p, match);
        tell_done(p);
    } while (find_next(search, match));
    while (p.running > 0) wait_for_one(p);
    tell_done(p);
    if (p.interrupt != 0) end_by_signal(p.interrupt);
}
