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

void take_signals() {
    signal(SIGCHLD, SIG_DFL);
    sigemptyset(&taken);
    sigaddset(&taken, SIGCHLD);
    for (const int sig : interrupts) {
        struct sigaction was;
        if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN) sigaddset(&taken, sig);
    }
    // A blocked SIGCHLD stays pending even at its default, so sigwaitinfo sees it.
    sigprocmask(SIG_BLOCK, &taken, &caller_mask);
}

const sigset_t& caller_signal_mask() {
    return caller_mask;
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
        if (done == pid) return interrupt;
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
        if (done > 0) return done;
        if (done < 0 && errno != EINTR) return -1;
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
