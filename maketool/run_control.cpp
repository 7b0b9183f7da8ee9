#include "run_control.h"

#include "messages.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

static const int interrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static sigset_t caller_mask;
static sigset_t taken; // the interrupts held back, and SIGCHLD

// The assembler runs started and not yet waited for, by pid (0: a free place), for the stop
// handler, which may take no lock: each place is written whole, and read whole.
static volatile sig_atomic_t runs[512];

void note_run(pid_t pid, bool started) {
    const sig_atomic_t was = started ? 0 : pid, now = started ? pid : 0;
    for (volatile sig_atomic_t& place : runs) {
        if (place != was) continue;
        place = now;
        return;
    }
}

static void forget_runs() {
    for (volatile sig_atomic_t& place : runs) place = 0;
}

static void signal_runs(int sig) {
    for (const volatile sig_atomic_t& place : runs)
        if (place != 0) signal_run(place, sig);
}

static void on_stop(int);

static void take_stop() {
    struct sigaction stop = {};
    stop.sa_handler = on_stop;
    stop.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stop, nullptr);
}

// Ctrl-Z: the runs, each in a group of its own, are stopped as the terminal would have
// stopped them in VEMBRO's; then VEMBRO stops, and when it is continued (fg, bg) it
// continues them.
static void on_stop(int) {
    const int error = errno;
    signal_runs(SIGTSTP);
    struct sigaction stop_now = {};
    stop_now.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &stop_now, nullptr);
    sigset_t only, was;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    raise(SIGTSTP); // held until the mask lets it through, below: then VEMBRO stops
    sigprocmask(SIG_UNBLOCK, &only, &was);
    sigprocmask(SIG_SETMASK, &was, nullptr);
    take_stop();
    signal_runs(SIGCONT);
    errno = error;
}

void take_signals() {
    signal(SIGCHLD, SIG_DFL);
    struct sigaction stop;
    if (sigaction(SIGTSTP, nullptr, &stop) == 0 && stop.sa_handler != SIG_IGN) take_stop();
    sigemptyset(&taken);
    sigaddset(&taken, SIGCHLD);
    for (const int sig : interrupts) {
        struct sigaction was;
        if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN) sigaddset(&taken, sig);
    }
    // A blocked SIGCHLD stays pending even at its default, so sigwaitinfo sees it.
    sigprocmask(SIG_BLOCK, &taken, &caller_mask);
}

void hold_stops(bool hold) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &only, nullptr);
}

void take_child_signals() {
    struct sigaction ignore = {}, stop;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTTIN, &ignore, nullptr);
    sigaction(SIGTTOU, &ignore, nullptr);
    if (sigaction(SIGTSTP, nullptr, &stop) == 0 && stop.sa_handler != SIG_IGN) {
        stop.sa_handler = SIG_DFL;
        sigaction(SIGTSTP, &stop, nullptr);
    }
    sigprocmask(SIG_SETMASK, &caller_mask, nullptr);
}

void lock_current_dir() {
    // Closed on exec, so that the assembler does not hold the lock after the run ends.
    const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    if (flock(dir, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
    error_line("VEMBRO: waiting for another run in this directory to end");
    // Interruptible while it waits: nothing has been done that needs undoing.
    sigset_t held;
    sigprocmask(SIG_SETMASK, &caller_mask, &held);
    while (flock(dir, LOCK_EX) != 0 && errno == EINTR) {
    }
    sigprocmask(SIG_SETMASK, &held, nullptr);
}

int pending_interrupt() {
    sigset_t pending;
    sigpending(&pending);
    for (const int sig : interrupts)
        if (sigismember(&taken, sig) && sigismember(&pending, sig)) return sig;
    return 0;
}

int wait_for_child(pid_t pid, int& status) {
    int interrupt = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            note_run(pid, false);
            return interrupt;
        }
        if (done < 0 && errno != EINTR) return -1;
        siginfo_t info;
        if (sigwaitinfo(&taken, &info) < 0 || info.si_signo == SIGCHLD) continue;
        signal_run(pid, info.si_signo);
        if (interrupt == 0) interrupt = info.si_signo;
    }
}

pid_t wait_for_any_child(int& status, int& interrupt) {
    for (;;) {
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done > 0) {
            note_run(done, false);
            return done;
        }
        if (done < 0 && errno != EINTR) {
            if (errno == ECHILD) forget_runs();
            return -1;
        }
        siginfo_t info;
        if (sigwaitinfo(&taken, &info) < 0 || info.si_signo == SIGCHLD) continue;
        interrupt = info.si_signo;
        return 0;
    }
}

void signal_run(pid_t pid, int sig) {
    if (kill(-pid, sig) != 0 && errno == ESRCH) kill(pid, sig);
}

void end_by_signal(int sig) {
    output_failed();
    fflush(stderr);
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + sig); // not reached: the signal ends the program as it is unblocked
}
