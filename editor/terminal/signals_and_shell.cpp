// The backend's signals and the command interpreter: an ending signal gives the
// terminal back before the program ends, a stop and a continue give it back and take it
// again, and F6's interpreter runs on the terminal as a program started from a shell.

#include "curses_backend.h"
#include "terminal.h"

#include "file_io.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <spawn.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>
#undef key_backspace
#undef key_enter

extern char** environ;

// (an interpreter took it): a background tcsetattr would stop the editor instead.
// With take_foreground, the editor's process group gets the terminal back first.
static void set_modes_anyway(const struct termios* modes, bool take_foreground) {
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTTOU, &ignore, &old);
    if (take_foreground) tcsetpgrp(STDIN_FILENO, getpgrp());
    tcsetattr(STDIN_FILENO, TCSAFLUSH, modes);
    sigaction(SIGTTOU, &old, nullptr);
}

// What gives the terminal back or takes it again, sent as it is.
static void send_bytes(const char* bytes, size_t n) {
    write_all(STDOUT_FILENO, bytes, n);
}

// Async-signal-safe from here to the handlers' end: write, tcsetattr, tcsetpgrp,
// sigaction, kill, waitpid and nanosleep only.
static void emergency_restore(bool take_foreground) {
    send_bytes(restore_bytes, restore_len);
    if (have_user_modes) set_modes_anyway(&user_modes, take_foreground);
}

// Ends the interpreter F6 runs: it holds the terminal, and must not be left reading
// from it behind an editor that is gone. A hangup ends an interactive shell.
static bool end_shell() {
    pid_t pid = shell_pid;
    if (pid <= 0) return false;
    kill(pid, SIGHUP);
    kill(pid, SIGCONT);
    struct timespec tick = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) != 0) return true;
        nanosleep(&tick, nullptr);
    }
    kill(pid, SIGKILL);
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

void on_ending_signal(int sig) {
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
    if (shell_pid == 0) emergency_restore(false); // while F6 runs, the terminal is not ours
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
    if (shell_pid == 0 && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
        if (have_editor_modes) tcsetattr(STDIN_FILENO, TCSADRAIN, &editor_modes);
        send_bytes(retake_bytes, retake_len);
        resumed = 1;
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

// Catches every ending signal, and lets each through whatever mask the editor was
// started with: a hangup that could not arrive would leave it running on a terminal that
// is gone.
void catch_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_ending_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigset_t ending;
    sigemptyset(&ending);
    for_each_ending_signal([&](int sig) {
        sigaction(sig, &sa, nullptr);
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

// Terminals that take the xterm's bracketed paste mode though their terminfo entry
// may not say so.
// ---- The command interpreter --------------------------------------------------------

static const char* interpreter() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        const char* value = getenv(name);
        if (value != nullptr && value[0] != 0) return value;
    }
    return "/bin/sh";
}

// Runs the interpreter on the terminal and waits for it. Ctrl-C and Ctrl-\ belong to
// the interpreter meanwhile, not to the editor. An interactive shell takes the
// terminal's foreground for itself; the editor takes it back when the shell ends. The
// interpreter starts as a program started from a shell does: no signal blocked, and
// every signal the editor catches or ignores at its default action.
static void run_interpreter(const char* path) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGTTOU, SIGTTIN, SIGWINCH, SIGCHLD})
        sigaddset(&defaults, sig);
    for_each_ending_signal([&](int sig) { sigaddset(&defaults, sig); });
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    struct sigaction ignore {
    }, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    char* argv[] = {const_cast<char*>(path), nullptr};
    pid_t pid = 0;
    // The handlers see the interpreter's pid only while it may run.
    sigset_t all, old_mask;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_mask);
    int rc = posix_spawnp(&pid, path, nullptr, &attr, argv, environ);
    if (rc == 0) shell_pid = pid;
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    if (rc == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        shell_pid = 0;
    } else {
        fprintf(stderr, "quillmor: cannot start %s: %s\n", shown_on_stderr(path).c_str(),
                strerror(rc));
        sleep(1);
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    posix_spawnattr_destroy(&attr);
}

void term_run_shell(const char* message) {
    def_prog_mode();
    endwin();
    send_cap(paste_off);
    // The interpreter runs on the alternate screen too, so that the user's own screen
    // comes back untouched when the editor ends.
    send_cap(cap_string("smcup"));
    send_cap(cap_string("clear"));
    cursor_as_the_user_had_it();
    fputs(message, stdout);
    fflush(stdout);
    run_interpreter(interpreter());
    if (have_editor_modes) set_modes_anyway(&editor_modes, true);
    // Whatever the interpreter's programs left (a hidden cursor, no keypad mode,
    // bracketed paste off) is put right; the next show_screen repaints it whole.
    reset_prog_mode();
    send_bytes(retake_bytes, retake_len);
    pasting = dropping_paste = false;
    resumed = 1;
}
