// F6's command interpreter: the terminal handed to it as to a program started from a
// shell, and taken back whole when it ends.

#include "signals.h"
#include "terminal.h"
#include "terminal_state.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
    add_ending_signals(&defaults);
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
    if (rc == 0) term.shell_pid = pid;
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    if (rc == 0) {
        // Waited for only once the handlers no longer see it: they send signals to its
        // number and its group's.
        siginfo_t ended{};
        while (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
        sigprocmask(SIG_BLOCK, &all, nullptr);
        term.shell_pid = 0;
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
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
    send_cap(term.paste_off);
    send_cap(term.mouse_off);
    // The interpreter runs on the alternate screen too, so that the user's own screen
    // comes back untouched when the editor ends.
    send_cap(cap_string("smcup"));
    send_cap(cap_string("clear"));
    cursor_as_the_user_had_it();
    fputs(message, stdout);
    fflush(stdout);
    run_interpreter(interpreter());
    if (term.have_editor_modes) set_modes_anyway(&term.editor_modes, true);
    // Whatever the interpreter's programs left (a hidden cursor, no keypad mode,
    // bracketed paste or the mouse off) is put right; the next show_screen repaints it whole.
    reset_prog_mode();
    send_retake_bytes();
    term.pasting = term.dropping_paste = false;
    term.resumed = 1;
}
