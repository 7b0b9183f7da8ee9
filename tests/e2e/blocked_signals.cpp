// Starts a program with signals blocked, as a parent that blocked them and did not
// unblock them for its child would: blocked_signals NUMBER... -- PROGRAM ARGUMENT...

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    sigset_t blocked;
    sigemptyset(&blocked);
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) sigaddset(&blocked, atoi(argv[i]));
    if (i + 1 >= argc) {
        fputs("usage: blocked_signals NUMBER... -- PROGRAM ARGUMENT...\n", stderr);
        return 2;
    }
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    execvp(argv[i + 1], argv + i + 1);
    perror(argv[i + 1]);
    return 127;
}
