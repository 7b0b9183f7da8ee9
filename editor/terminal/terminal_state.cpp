// The terminal's record and the small steps on it that every part of the backend takes.

#include "terminal_state.h"

#include "cp437_terminal.h"
#include "file_io.h"
#include "report_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <term.h>
#include <unistd.h>
#undef key_backspace
#undef key_enter

TerminalState term = {};

const char* cap_string(const char* name) {
    const char* s = tigetstr(name);
    return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

void clear_mode_bytes() {
    term.restore_len = term.retake_len = 0;
}

static void add_cap(char* bytes, size_t* len, const char* s) {
    if (s == nullptr) return;
    size_t n = strlen(s);
    if (*len + n >= mode_bytes_capacity) return;
    memcpy(bytes + *len, s, n);
    *len += n;
}

void restore_with(const char* s) {
    add_cap(term.restore_bytes, &term.restore_len, s);
}

void retake_with(const char* s) {
    add_cap(term.retake_bytes, &term.retake_len, s);
}

void send_restore_bytes() {
    write_all(STDOUT_FILENO, term.restore_bytes, term.restore_len);
}

void send_retake_bytes() {
    write_all(STDOUT_FILENO, term.retake_bytes, term.retake_len);
}

int put_byte(int c) {
    return putchar(c);
}

void send_cap(const char* s) {
    if (s != nullptr) tputs(s, 1, put_byte);
}

void cursor_as_the_user_had_it() {
    send_cap(cap_string("cnorm"));
    if (term.style_cap != nullptr) send_cap(cap_string("Se"));
}

std::string shown_on_stderr(const char* name) {
    return shown_name(name != nullptr ? name : "", cp437_utf8_locale);
}

// vim's usual ttimeoutlen: an F-key's bytes split by a slow link still arrive as one key,
// and a lone Esc is still answered at once for a person.
constexpr int slow_link_escape_delay_ms = 100;

int escape_delay_ms() {
    const char* value = getenv("ESCDELAY");
    if (value == nullptr || value[0] == 0 || strlen(value) > 6) return slow_link_escape_delay_ms;
    for (const char* p = value; *p != 0; ++p)
        if (*p < '0' || *p > '9') return slow_link_escape_delay_ms;
    return atoi(value);
}
