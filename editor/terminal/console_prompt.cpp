// The start-up file prompt on the plain console, before the terminal is taken over:
// one line read with echo, a byte at a time, in the terminal's own line discipline's
// stead.

#include "signals.h"
#include "terminal.h"
#include "terminal_state.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// Reads one byte; -1 at the end of the input. A lone Esc is told from the start of
// an escape sequence by the pause after it.
static int console_byte(int wait_ms) {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (wait_ms >= 0 && poll(&p, 1, wait_ms) != 1) return -1;
    unsigned char b = 0;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &b, 1);
        if (n == 1) return b;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

// Swallows the rest of an escape sequence; returns false for a lone Esc.
static bool skip_escape_sequence() {
    int b = console_byte(escape_delay_ms());
    if (b < 0) return false;
    if (b == '[' || b == 'O')
        while ((b = console_byte(escape_delay_ms())) >= 0 && !(b >= 0x40 && b <= 0x7E)) {
        }
    return true;
}

// Reads one line with echo into line; false when Enter or Esc came first (or the
// input ended), so that the prompt is cancelled. Bytes past cap - 1 are not taken, and
// set *too_long.
static bool read_console_line(char* line, size_t cap, bool* too_long) {
    size_t len = 0;
    bool first = true, answered = true;
    for (;;) {
        int b = console_byte(-1);
        if (b < 0 || b == '\r' || b == '\n') {
            answered = !first;
            break;
        }
        if (b == 27) {
            if (!skip_escape_sequence()) {
                answered = false;
                break;
            }
            continue;
        }
        first = false;
        if (b == 127 || b == 8) {
            // Take back one character, a UTF-8 sequence being one.
            while (len > 0 && (static_cast<unsigned char>(line[len - 1]) & 0xC0) == 0x80) --len;
            if (len > 0) {
                --len;
                fputs("\b \b", stdout);
            }
        } else if (b >= 0x20 && len == cap - 1) {
            *too_long = true;
        } else if (b >= 0x20) {
            line[len++] = static_cast<char>(b);
            putchar(b);
        }
        fflush(stdout);
    }
    line[len] = 0;
    putchar('\n');
    fflush(stdout);
    return answered;
}

bool term_prompt_line(char* line, size_t cap, bool* too_long) {
    *too_long = false;
    // Keys one at a time, without echo; a signal that ends the program meanwhile
    // gives the terminal its modes back first.
    term.have_user_modes = tcgetattr(STDIN_FILENO, &term.user_modes) == 0;
    clear_mode_bytes();
    struct termios raw_modes = term.user_modes;
    raw_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw_modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR);
    raw_modes.c_cc[VMIN] = 1;
    raw_modes.c_cc[VTIME] = 0;
    term.editor_modes = raw_modes;
    term.have_editor_modes = term.have_user_modes;
    catch_signals();
    if (term.have_user_modes) tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes);
    bool answered = read_console_line(line, cap, too_long);
    // What was typed behind the line (the rest of a paste) was meant for no screen
    // the user has seen: it never reaches the editor.
    tcflush(STDIN_FILENO, TCIFLUSH);
    if (term.have_user_modes) tcsetattr(STDIN_FILENO, TCSANOW, &term.user_modes);
    release_signals();
    return answered;
}
