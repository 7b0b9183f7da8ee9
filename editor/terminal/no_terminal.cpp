// A terminal backend for programs that run the editor's code without a terminal
// (the benchmarks' drivers, the fuzzers): nothing is shown and no key ever comes.

#include "terminal.h"

#include "key_codes.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

bool term_usable() {
    return false;
}
bool term_open() {
    return false;
}
void term_close() {}
bool term_is_monochrome() {
    return true;
}
uint16_t term_wait_key() {
    return key_esc;
}
uint16_t term_poll_key() {
    return 0;
}
void term_discard_input() {}
void term_drop_paste() {}
void term_refresh() {}
bool term_copy_to_clipboard(const char*, size_t) {
    return false;
}
void term_run_shell(const char*) {}
bool term_prompt_line(char* line, size_t, bool* too_long) {
    line[0] = 0;
    *too_long = false;
    return false;
}
void term_hold_ending_signals(bool) {}
int term_held_signal() {
    return 0;
}
void term_end_by_signal(int sig, const char* account) {
    fprintf(stderr, "%s", account);
    signal(sig, SIG_DFL);
    raise(sig);
    _Exit(128 + sig);
}
