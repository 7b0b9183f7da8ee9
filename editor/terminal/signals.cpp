// The backend's signals: an ending signal gives the terminal back before the program
// ends (and ends F6's interpreter, which must not be left reading from it), a stop gives
// it back and a continue takes it again.

#include "signals.h"

#include "terminal.h"
#include "terminal_state.h"

#include "file_io.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

void set_modes_anyway(const struct termios* modes, bool take_foreground) {
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTTOU, &ignore, &old);
    if (take_foreground) tcsetpgrp(STDIN_FILENO, getpgrp());
    tcsetattr(STDIN_FILENO, TCSAFLUSH, modes);
    sigaction(SIGTTOU, &old, nullptr);
}

// Async-signal-safe from here to the handlers' end: write, tcsetattr, tcsetpgrp,
// sigaction, kill, waitid, waitpid and nanosleep only (waitid is a bare system call).
static void emergency_restore(bool take_foreground) {
    send_restore_bytes();
    if (term.have_user_modes) set_modes_anyway(&term.user_modes, take_foreground);
}

// Sends sig to the interpreter and to the process group it leads, if it made one (an
// interactive shell does): while the interpreter is not yet waited for, no other group
// can have its process id for a number.
static void signal_shell(pid_t pid, int sig) {
    kill(pid, sig);
    kill(-pid, sig);
}

// Ends the interpreter F6 runs: it holds the terminal, and must not be left reading
// from it behind an editor that is gone. A hangup ends an interactive shell and what
// runs in its group with it (a command substitution of its start-up file or of its
// prompt); whatever is still there once the shell has ended is killed before the shell
// is waited for. A subshell left behind would hand the terminal to that group when it
// ends, after the editor gave it back, and the user's shell would read an end of file.
static bool end_shell() {
    pid_t pid = term.shell_pid;
    if (pid <= 0) return false;
    signal_shell(pid, SIGHUP);
    signal_shell(pid, SIGCONT);
    struct timespec tick = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 100; ++i) {
        siginfo_t ended{};
        if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0)
            break;
        nanosleep(&tick, nullptr);
    }
    signal_shell(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return true;
}

// Lets sig through, so that raising it ends the program at once: never a signal left
// pending behind a mask.
static void unblock(int sig) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
}

// The ending signals that long work may hold, and the one it holds.
static volatile sig_atomic_t holding = 0;
static volatile sig_atomic_t held_signal = 0;

static bool may_be_held(int sig) {
    return sig == SIGTERM || sig == SIGHUP || sig == SIGINT;
}

static void catch_ending(int sig);

void on_ending_signal(int sig) {
    if (holding && may_be_held(sig)) {
        if (held_signal == 0) held_signal = sig;
        catch_ending(sig); // caught once more: the handler was reset as it ran
        return;
    }
    bool shell_ended = end_shell();
    emergency_restore(shell_ended);
    signal(sig, SIG_DFL);
    unblock(sig);
    raise(sig);
}

// A stop from outside (raw keys make Ctrl-Z no signal): the terminal goes back to
// the user's modes first, and the editor stops as asked.
static void on_stop_signal(int) {
    int saved_errno = errno;
    if (term.shell_pid == 0) emergency_restore(false); // while F6 runs, the terminal is not ours
    struct sigaction dfl {
    }, mine{};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &dfl, &mine);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP); // stopped here until continued
    sigaction(SIGTSTP, &mine, nullptr);
    errno = saved_errno;
}

// Continued (after any stop, SIGSTOP included): the modes, the keypad, bracketed
// paste and the alternate screen come back, and the next wait for a key repaints
// the whole screen. In the background nothing is taken: that waits for fg.
static void on_continue_signal(int) {
    int saved_errno = errno;
    if (term.shell_pid == 0 && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
        if (term.have_editor_modes) tcsetattr(STDIN_FILENO, TCSADRAIN, &term.editor_modes);
        send_retake_bytes();
        term.resumed = 1;
    }
    errno = saved_errno;
}

// Every signal whose default action ends the process; each gives the terminal back
// first. Stops and continues are caught apart.
static const int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
    SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

template <typename F> static void for_each_ending_signal(F f) {
    for (int sig : ending_signals) f(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

void add_ending_signals(sigset_t* set) {
    for_each_ending_signal([&](int sig) { sigaddset(set, sig); });
}

static void catch_ending(int sig) {
    struct sigaction sa {};
    sa.sa_handler = on_ending_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(sig, &sa, nullptr);
}

void term_hold_ending_signals(bool on) {
    held_signal = 0;
    holding = on ? 1 : 0;
}

int term_held_signal() {
    return held_signal;
}

void term_end_by_signal(int sig, const char* account) {
    holding = 0;
    term_close();
    write_all(STDERR_FILENO, account, strlen(account));
    signal(sig, SIG_DFL);
    unblock(sig);
    raise(sig);
    _exit(128 + sig);
}

// Catches every ending signal, and lets each through whatever mask the editor was
// started with: a hangup that could not arrive would leave it running on a terminal that
// is gone.
void catch_signals() {
    sigset_t ending;
    sigemptyset(&ending);
    for_each_ending_signal([&](int sig) {
        catch_ending(sig);
        sigaddset(&ending, sig);
    });
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    struct sigaction stop {};
    stop.sa_handler = on_stop_signal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
    struct sigaction cont {};
    cont.sa_handler = on_continue_signal;
    sigemptyset(&cont.sa_mask);
    sigaction(SIGCONT, &cont, nullptr);
}

void release_signals() {
    for_each_ending_signal([](int sig) { signal(sig, SIG_DFL); });
    signal(SIGTSTP, SIG_DFL);
    signal(SIGCONT, SIG_DFL);
}
