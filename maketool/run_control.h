// How a run meets the processes around it: the lock that keeps a second run out of the
// directory, and the signals that interrupt it. SIGINT, SIGTERM, SIGHUP and SIGQUIT are
// held back for the whole run and taken only where the run can stop cleanly: while the
// assembler runs (every process of its run gets the signal too) and between two sources.
// Each assembler runs in a process group of its own, so a signal meant for VEMBRO alone
// (one from the terminal reaches only the terminal's foreground group, VEMBRO's) is passed
// on to the whole group of each run, the children of a wrapper script included; so is a
// stop (Ctrl-Z) and the continue after it. It knows nothing of sources or modules.
#pragma once

#include <csignal>
#include <sys/types.h>

// SIGCHLD back to its default, so that the assembler's status can be waited for
// whatever disposition the caller left; then the interrupting signals held back,
// except those the caller ignored (nohup), which stay ignored.
void take_signals();

// In a child about to become an assembler, before its exec: the signal mask the caller
// gave, SIGTSTP at its default again unless the caller ignored it, and SIGTTIN and SIGTTOU
// ignored: out of the terminal's foreground group, a read of the terminal would stop the
// run, and so would a write under "stty tostop"; ignored, the read fails and the write goes
// through, as they would in the foreground. Only calls a child of vfork may make.
void take_child_signals();

// Holds SIGTSTP back (hold) or lets it through again, around the start of an assembler, so
// that the stop handler never runs in the child before its exec.
void hold_stops(bool hold);

// The assembler run pid has started (started) or has been waited for: so that Ctrl-Z
// (SIGTSTP), which stops VEMBRO, stops every run too and continues them with it.
void note_run(pid_t pid, bool started);

// Waits until no other run holds the current directory, then holds it for this run;
// a waiting run says so once on standard error. Where the directory cannot be opened
// (it may be searched but not read), the run goes on without the lock.
void lock_current_dir();

// The interrupting signal that has arrived and not been taken, or 0.
int pending_interrupt();

// Waits for the child pid, passing on to it every interrupting signal that arrives
// meanwhile; sets status as waitpid does and returns the first such signal, or 0.
// -1 when the wait failed.
int wait_for_child(pid_t pid, int& status);

// Waits until one of the children ends: its pid, with status set as waitpid sets it. 0
// when an interrupting signal arrived first, with interrupt set to it, for the caller to
// pass on; -1 when the wait failed (no child left).
pid_t wait_for_any_child(int& status, int& interrupt);

// Passes sig on to every process of the assembler run started as pid: its process group,
// or pid alone where it has none of its own.
void signal_run(pid_t pid, int sig);

// Ends the program by sig, as if it had never been caught, after flushing standard output.
[[noreturn]] void end_by_signal(int sig);
