// Taking the terminal over and giving it back: terminfo's capabilities, the modes, the
// bytes a signal handler sends to give the terminal back, bracketed paste.

#include "curses_backend.h"
#include "terminal.h"

#include "cp437_terminal.h"
#include "no_colour.h"
#include "report_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <term.h>
#include <unistd.h>
#undef key_backspace
#undef key_enter

static bool active = false; // the terminal is ours (between term_open and term_close)
bool monochrome = false;
bool colours_16 = false;
const char* style_cap = nullptr;
int shown_shape = -1;
short colour_pair[256];
short pairs_used = 0;
struct termios user_modes;
bool have_user_modes = false;
struct termios editor_modes;
bool have_editor_modes = false;
char restore_bytes[512];
size_t restore_len = 0;
char retake_bytes[512];
size_t retake_len = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t shell_pid = 0;
bool pasting = false;
bool dropping_paste = false;

// A terminfo string capability, or nullptr when the terminal lacks it.
const char* cap_string(const char* name) {
    const char* s = tigetstr(name);
    return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

static void add_cap(char* bytes, size_t cap, size_t* len, const char* s) {
    if (s == nullptr) return;
    size_t n = strlen(s);
    if (*len + n >= cap) return;
    memcpy(bytes + *len, s, n);
    *len += n;
}

static void add_restore(const char* s) {
    add_cap(restore_bytes, sizeof restore_bytes, &restore_len, s);
}
static void add_retake(const char* s) {
    add_cap(retake_bytes, sizeof retake_bytes, &retake_len, s);
}

// Sets the terminal's modes even while the editor is not the terminal's foreground
static bool speaks_xterm_modes(const char* term) {
    for (const char* family : {"xterm", "screen", "tmux", "rxvt"})
        if (strncmp(term, family, strlen(family)) == 0) return true;
    return false;
}

static const char* paste_on = nullptr; // turns bracketed paste on, when the terminal has it
const char* paste_off = nullptr;

static void setup_paste(const char* term) {
    paste_on = cap_string("BE");
    paste_off = cap_string("BD");
    const char* begin = cap_string("PS");
    const char* end = cap_string("PE");
    if (paste_on == nullptr && speaks_xterm_modes(term)) {
        paste_on = "\033[?2004h";
        paste_off = "\033[?2004l";
    }
    if (paste_on == nullptr || paste_off == nullptr) {
        paste_on = paste_off = nullptr;
        return;
    }
    define_key(begin != nullptr ? begin : "\033[200~", key_paste_begin);
    define_key(end != nullptr ? end : "\033[201~", key_paste_end);
    pasting = dropping_paste = false;
}

// A name from the environment as it may go to standard error.
std::string shown_on_stderr(const char* name) {
    return shown_name(name != nullptr ? name : "", cp437_utf8_locale);
}

bool term_usable() {
    static bool usable = false; // once found usable, TERM's entry is not read again for it
    if (usable) return true;
    const char* term = getenv("TERM");
    int err = 0;
    if (term == nullptr || term[0] == 0 || setupterm(term, STDOUT_FILENO, &err) != OK) {
        fprintf(stderr, "quillmor: cannot use the terminal '%s'\n", shown_on_stderr(term).c_str());
        return false;
    }
    bool addressable = cap_string("cup") != nullptr;
    del_curterm(cur_term);
    if (!addressable) {
        fprintf(stderr,
                "quillmor: the terminal '%s' cannot place the cursor; "
                "the editor needs a full-screen terminal\n",
                shown_on_stderr(term).c_str());
        return false;
    }
    usable = true;
    return true;
}

bool term_open() {
    have_user_modes = tcgetattr(STDIN_FILENO, &user_modes) == 0;
    if (!term_usable()) return false;
    const char* term = getenv("TERM");
    // The size is the terminal's own, asked of it, whatever COLUMNS and LINES say: ncurses
    // then puts the terminal's size into them instead of taking theirs.
    use_tioctl(TRUE);
    if (newterm(term, stdout, stdin) == nullptr) {
        fprintf(stderr, "quillmor: cannot use the terminal '%s'\n", shown_on_stderr(term).c_str());
        return false;
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(25);
    monochrome = !has_colors() || colours_refused();
    if (!monochrome) {
        start_color();
        colours_16 = COLORS >= 16;
    }
    memset(colour_pair, 0, sizeof colour_pair);
    pairs_used = 0;
    style_cap = cap_string("Ss");
    shown_shape = -1;
    setup_paste(term);
    if (paste_on != nullptr) putp(paste_on);
    restore_len = retake_len = 0;
    add_restore(cap_string("sgr0"));
    add_restore(cap_string("cnorm"));
    if (style_cap != nullptr) add_restore(cap_string("Se"));
    add_restore(paste_off);
    add_restore(cap_string("rmkx"));
    add_restore(cap_string("rmcup"));
    add_retake(cap_string("smcup"));
    add_retake(cap_string("smkx"));
    add_retake(paste_on);
    add_retake(cap_string("cnorm"));
    have_editor_modes = tcgetattr(STDIN_FILENO, &editor_modes) == 0;
    catch_signals();
    active = true;
    return true;
}

// Sends a terminfo string outside the curses screen (before or after it).
void send_cap(const char* s) {
    if (s != nullptr) tputs(s, 1, put_byte);
}

// The cursor visible in the terminal's own style, whatever a program left it as.
void cursor_as_the_user_had_it() {
    send_cap(cap_string("cnorm"));
    if (style_cap != nullptr) send_cap(cap_string("Se"));
}

void term_close() {
    if (!active) return;
    active = false;
    endwin();
    send_cap(paste_off);
    cursor_as_the_user_had_it();
    fflush(stdout);
    release_signals();
}

bool term_is_monochrome() {
    return monochrome;
}
