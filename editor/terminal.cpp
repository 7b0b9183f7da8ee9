// The terminal backend over ncursesw. It shows ed.video_mem as it stands, decodes
// keys into PC keyboard codes, and hands the terminal to a command interpreter.
// Nothing else in the editor includes curses, writes escape sequences or spawns a
// process; nothing here knows about files, sectors or dialogs.

#define NCURSES_WIDECHAR 1
#include "terminal.h"

#include "cp437.h"
#include "editor_state.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <cwchar>
#include <initializer_list>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

constexpr int min_cols = 80;
constexpr int min_rows = 24;

static bool active = false; // the terminal is ours (between term_open and term_close)
static bool monochrome = false;
static bool colours_16 = false;         // the terminal has the eight bright colours of its own
static const char* style_cap = nullptr; // DECSCUSR (terminfo Ss), when the terminal has it
static int shown_shape = -1;            // the cursor shape last sent: 1 block, 0 underline
static short colour_pair[256];          // pair number of each attribute, 0 until first used
static short pairs_used = 0;
static struct termios user_modes; // the terminal's modes before term_open
static bool have_user_modes = false;
static char restore_bytes[512]; // what gives the terminal back, sent from a signal handler
static size_t restore_len = 0;

// ---- Output -----------------------------------------------------------------------

static bool too_small() {
    return COLS < min_cols || LINES < min_rows;
}

static const short cga_to_curses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                       COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The curses attributes and colour pair that show a PC attribute byte.
static attr_t curses_attr(uint8_t attr, short* pair) {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    *pair = 0;
    if (monochrome) {
        attr_t a = bg != 0 ? A_REVERSE : A_NORMAL;
        return (fg & 8) != 0 ? a | A_BOLD : a;
    }
    attr_t extra = A_NORMAL;
    if (colour_pair[attr] == 0 && pairs_used + 1 < COLOR_PAIRS) {
        short f = cga_to_curses[fg & 7];
        if ((fg & 8) != 0 && colours_16) f = static_cast<short>(f + 8);
        init_pair(++pairs_used, f, cga_to_curses[bg]);
        colour_pair[attr] = pairs_used;
    }
    if ((fg & 8) != 0 && !colours_16) extra = A_BOLD;
    *pair = colour_pair[attr];
    return extra;
}

// The line-drawing equivalents a terminal has in every locale, for the screen's
// graphic characters when the locale cannot show their glyphs.
static const cchar_t* acs_equivalent(uint8_t ch) {
    switch (ch) {
    case 0xB3:
    case 0xBA: return WACS_VLINE;
    case 0xC4:
    case 0xCD: return WACS_HLINE;
    case 0xDA:
    case 0xC9: return WACS_ULCORNER;
    case 0xBF:
    case 0xBB: return WACS_URCORNER;
    case 0xC0:
    case 0xC8: return WACS_LLCORNER;
    case 0xD9:
    case 0xBC: return WACS_LRCORNER;
    case 0xC3:
    case 0xCC: return WACS_LTEE;
    case 0xB4:
    case 0xB9: return WACS_RTEE;
    case 0xC2:
    case 0xCB: return WACS_TTEE;
    case 0xC1:
    case 0xCA: return WACS_BTEE;
    case 0xC5:
    case 0xCE: return WACS_PLUS;
    case 0xB0:
    case 0xB1:
    case 0xB2: return WACS_CKBOARD;
    case 0xDB: return WACS_BLOCK;
    case 0x18: return WACS_UARROW;
    case 0x19:
    case 0x12: return WACS_DARROW;
    case 0x1A: return WACS_RARROW;
    case 0x1B: return WACS_LARROW;
    case 0x04: return WACS_DIAMOND;
    case 0xF8: return WACS_DEGREE;
    case 0xF1: return WACS_PLMINUS;
    case 0xFA: return WACS_BULLET;
    default: return nullptr;
    }
}

// Whether the locale's character set has the character u, so that ncurses can show it.
static bool locale_has(wchar_t u) {
    if (cp437_utf8_locale) return true;
    char mb[MB_LEN_MAX];
    mbstate_t state{};
    return wcrtomb(mb, u, &state) != static_cast<size_t>(-1) && wcwidth(u) == 1;
}

static void draw_cell(int row, int col, uint8_t ch, uint8_t attr) {
    short pair = 0;
    attr_t a = curses_attr(attr, &pair);
    wchar_t glyph[2] = {static_cast<wchar_t>(ch == 0 ? u' ' : cp437_unicode[ch]), 0};
    cchar_t cell;
    if (!locale_has(glyph[0])) {
        if (const cchar_t* acs = acs_equivalent(ch)) {
            setcchar(&cell, acs->chars, acs->attr | a, pair, nullptr);
            mvadd_wch(row, col, &cell);
            return;
        }
        glyph[0] = L'.';
    }
    setcchar(&cell, glyph, a, pair, nullptr);
    mvadd_wch(row, col, &cell);
}

static int put_byte(int c) {
    return putchar(c);
}

static void show_cursor_shape(bool block) {
    int shape = block ? 1 : 0;
    if (shape == shown_shape) return;
    shown_shape = shape;
    if (style_cap != nullptr) {
        tputs(tiparm(style_cap, block ? 2 : 4), 1, put_byte); // steady block, steady underline
        fflush(stdout);
    } else {
        curs_set(block ? 2 : 1);
    }
}

static void show_screen() {
    if (too_small()) {
        erase();
        mvaddstr(0, 0, "QUILLMOR needs at least 80 x 24");
        refresh();
        return;
    }
    int rows = LINES < screen_rows ? LINES : screen_rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            const uint8_t* cell = &ed.video_mem[r * 160 + c * 2];
            draw_cell(r, c, cell[0], cell[1]);
        }
    int row = ed.hw_row < rows ? ed.hw_row : rows - 1;
    move(row, ed.hw_col < screen_cols ? ed.hw_col : screen_cols - 1);
    refresh();
    show_cursor_shape(ed.cursor_start == 0);
}

// ---- Keys -------------------------------------------------------------------------

static uint16_t extended(uint8_t scan) {
    return static_cast<uint16_t>(scan << 8);
}

static uint16_t decode_function_key(wint_t key) {
    if (key >= static_cast<wint_t>(KEY_F(1)) && key <= static_cast<wint_t>(KEY_F(10)))
        return extended(static_cast<uint8_t>(0x3B + (key - KEY_F(1))));
    switch (key) {
    case KEY_HOME: return extended(0x47);
    case KEY_UP: return extended(0x48);
    case KEY_PPAGE: return extended(0x49);
    case KEY_LEFT: return extended(0x4B);
    case KEY_RIGHT: return extended(0x4D);
    case KEY_END: return extended(0x4F);
    case KEY_DOWN: return extended(0x50);
    case KEY_NPAGE: return extended(0x51);
    case KEY_IC: return extended(0x52);
    case KEY_DC: return extended(0x53);
    case KEY_BACKSPACE: return 8;
    case KEY_ENTER: return 13;
    default: return 0;
    }
}

// Esc at once followed by a digit is Alt and that digit: F1 to F10, for terminals
// that keep the function keys for themselves.
static uint16_t decode_escape() {
    wint_t next = 0;
    timeout(0);
    int rc = get_wch(&next);
    timeout(-1);
    if (rc == OK && next >= L'1' && next <= L'9')
        return extended(static_cast<uint8_t>(0x3B + (next - L'1')));
    if (rc == OK && next == L'0') return extended(0x44);
    if (rc == OK) unget_wch(static_cast<wchar_t>(next));
    if (rc == KEY_CODE_YES) ungetch(static_cast<int>(next));
    return 27;
}

static uint16_t decode_character(wint_t ch) {
    if (ch == 27) return decode_escape();
    if (ch == 127 || ch == 8) return 8;
    if (ch == L'\r') return 13;
    if (ch < 0x80) return static_cast<uint16_t>(ch); // 0 (Ctrl-Space) means no key
    if (!cp437_utf8_locale) return ch < 0x100 ? static_cast<uint16_t>(ch) : 0;
    int b = cp437_from_unicode(static_cast<char32_t>(ch));
    return b > 0 ? static_cast<uint16_t>(b) : 0;
}

// One key from the terminal, or 0 when what arrived is no key (a resize, an unknown
// sequence, a character CP437 lacks) or, with wait false, nothing arrived.
static uint16_t next_key(bool wait) {
    wint_t key = 0;
    timeout(wait ? -1 : 0);
    int rc = get_wch(&key);
    timeout(-1);
    if (rc == ERR) {
        // A terminal that is gone gives errors at once and forever; end as on a hangup.
        if (wait && errno != EINTR) {
            struct pollfd p = {STDIN_FILENO, POLLIN, 0};
            if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
                raise(SIGHUP);
        }
        return 0;
    }
    if (rc == KEY_CODE_YES) {
        if (key == KEY_RESIZE) {
            clearok(curscr, TRUE);
            show_screen();
            return 0;
        }
        return decode_function_key(key);
    }
    return decode_character(key);
}

uint16_t term_wait_key() {
    for (;;) {
        show_screen();
        uint16_t key = next_key(true);
        if (key != 0 && !too_small()) return key;
    }
}

void term_refresh() {
    show_screen();
}

uint16_t term_poll_key() {
    uint16_t key = next_key(false);
    return too_small() ? 0 : key;
}

// ---- Taking the terminal and giving it back ----------------------------------------

static void add_restore(const char* cap) {
    const char* s = tigetstr(cap);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
    size_t n = strlen(s);
    if (restore_len + n >= sizeof restore_bytes) return;
    memcpy(restore_bytes + restore_len, s, n);
    restore_len += n;
}

// Async-signal-safe: only write and tcsetattr.
static void emergency_restore() {
    if (restore_len > 0) {
        ssize_t ignored = write(STDOUT_FILENO, restore_bytes, restore_len);
        (void)ignored;
    }
    if (have_user_modes) tcsetattr(STDIN_FILENO, TCSAFLUSH, &user_modes);
}

static void on_ending_signal(int sig) {
    emergency_restore();
    signal(sig, SIG_DFL);
    raise(sig);
}

static const int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                     SIGBUS,  SIGFPE, SIGILL, SIGABRT, SIGPIPE};

static void catch_ending_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_ending_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : ending_signals) sigaction(sig, &sa, nullptr);
}

bool term_open() {
    have_user_modes = tcgetattr(STDIN_FILENO, &user_modes) == 0;
    const char* term = getenv("TERM");
    if (newterm(nullptr, stdout, stdin) == nullptr) {
        fprintf(stderr, "quillmor: cannot use the terminal '%s'\n", term != nullptr ? term : "");
        return false;
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(25);
    const char* no_color = getenv("NO_COLOR");
    monochrome = !has_colors() || (no_color != nullptr && no_color[0] != 0);
    if (!monochrome) {
        start_color();
        colours_16 = COLORS >= 16;
    }
    memset(colour_pair, 0, sizeof colour_pair);
    pairs_used = 0;
    style_cap = tigetstr("Ss");
    if (style_cap == reinterpret_cast<const char*>(-1)) style_cap = nullptr;
    shown_shape = -1;
    restore_len = 0;
    add_restore("sgr0");
    add_restore("cnorm");
    add_restore("Se");
    add_restore("rmkx");
    add_restore("rmcup");
    catch_ending_signals();
    active = true;
    return true;
}

void term_close() {
    if (!active) return;
    active = false;
    endwin();
    const char* reset_style = tigetstr("Se");
    if (style_cap != nullptr && reset_style != nullptr &&
        reset_style != reinterpret_cast<const char*>(-1))
        tputs(reset_style, 1, put_byte);
    fflush(stdout);
    for (int sig : ending_signals) signal(sig, SIG_DFL);
}

bool term_is_monochrome() {
    return monochrome;
}

// ---- The command interpreter --------------------------------------------------------

static const char* interpreter() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        const char* value = getenv(name);
        if (value != nullptr && value[0] != 0) return value;
    }
    return "/bin/sh";
}

// Runs the interpreter on the terminal and waits for it. Ctrl-C and Ctrl-\ belong to
// the interpreter meanwhile, not to the editor.
static void run_interpreter(const char* path) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    struct sigaction ignore {
    }, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    char* argv[] = {const_cast<char*>(path), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, path, nullptr, &attr, argv, environ);
    if (rc == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    } else {
        fprintf(stderr, "quillmor: cannot start %s: %s\n", path, strerror(rc));
        sleep(1);
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    posix_spawnattr_destroy(&attr);
}

void term_run_shell(const char* message) {
    def_prog_mode();
    endwin();
    // The interpreter runs on the alternate screen too, so that the user's own screen
    // comes back untouched when the editor ends.
    if (const char* cap = tigetstr("smcup");
        cap != nullptr && cap != reinterpret_cast<const char*>(-1))
        tputs(cap, 1, put_byte);
    if (const char* cap = tigetstr("clear");
        cap != nullptr && cap != reinterpret_cast<const char*>(-1))
        tputs(cap, 1, put_byte);
    const char* style = tigetstr("Se");
    if (style_cap != nullptr && style != nullptr && style != reinterpret_cast<const char*>(-1))
        tputs(style, 1, put_byte);
    fputs(message, stdout);
    fflush(stdout);
    run_interpreter(interpreter());
    // The next show_screen resumes the screen and repaints it whole.
    reset_prog_mode();
    clearok(curscr, TRUE);
    shown_shape = -1;
}

// ---- The start-up prompt on the plain console -----------------------------------------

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
    int b = console_byte(25);
    if (b < 0) return false;
    if (b == '[' || b == 'O')
        while ((b = console_byte(25)) >= 0 && !(b >= 0x40 && b <= 0x7E)) {
        }
    return true;
}

// Reads one line with echo into line; false when Enter or Esc came first (or the
// input ended), so that the prompt is cancelled.
static bool read_console_line(char* line, size_t cap) {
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
        } else if (b >= 0x20 && len < cap - 1) {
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

size_t term_prompt_word(char* buf, size_t cap) {
    // Keys one at a time, without echo; a signal that ends the program meanwhile
    // gives the terminal its modes back first.
    have_user_modes = tcgetattr(STDIN_FILENO, &user_modes) == 0;
    restore_len = 0;
    catch_ending_signals();
    struct termios raw_modes = user_modes;
    raw_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw_modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR);
    raw_modes.c_cc[VMIN] = 1;
    raw_modes.c_cc[VTIME] = 0;
    if (have_user_modes) tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes);
    char line[128];
    bool answered = read_console_line(line, sizeof line);
    if (have_user_modes) tcsetattr(STDIN_FILENO, TCSANOW, &user_modes);
    for (int sig : ending_signals) signal(sig, SIG_DFL);

    buf[0] = 0;
    if (!answered) return 0;
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    size_t n = 0;
    while (p[n] != 0 && p[n] != ' ' && p[n] != '\t' && n + 1 < cap) {
        buf[n] = p[n];
        ++n;
    }
    buf[n] = 0;
    return n;
}
