// The terminal backend over ncursesw. It shows ed.video_mem as it stands, decodes
// keys into PC keyboard codes, and hands the terminal to a command interpreter.
// Nothing else in the editor includes curses, writes escape sequences or spawns a
// process; nothing here knows about files, sectors or dialogs.

#define NCURSES_WIDECHAR 1
#include "terminal.h"

#include "cp437.h"
#include "editor_state.h"
#include "report_text.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// term.h names terminfo's key strings key_backspace, key_enter, ...; here those names
// are the PC key codes of key_codes.h, and the strings are never needed by name.
#undef key_backspace
#undef key_enter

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
static struct termios editor_modes; // the modes the editor runs the terminal in
static bool have_editor_modes = false;
static char restore_bytes[512]; // what gives the terminal back, sent from a signal handler
static size_t restore_len = 0;
static char retake_bytes[512]; // what takes it over again after a stop, sent from a handler
static size_t retake_len = 0;
static volatile sig_atomic_t resumed = 0;   // continued after a stop: repaint everything
static volatile sig_atomic_t shell_pid = 0; // the interpreter F6 runs, while it runs

// Keys that bracket a paste, as the terminal sends them around pasted text.
constexpr int key_paste_begin = KEY_MAX + 1;
constexpr int key_paste_end = KEY_MAX + 2;
static bool pasting = false;        // between the marks around a paste
static bool dropping_paste = false; // the rest of this paste is to go

// A terminfo string capability, or nullptr when the terminal lacks it.
static const char* cap_string(const char* name) {
    const char* s = tigetstr(name);
    return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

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
    if (resumed) {
        resumed = 0;
        clearok(curscr, TRUE);
        curs_set(1); // what the terminal was just told; the shape follows below
        shown_shape = -1;
    }
    if (too_small()) {
        erase();
        mvaddstr(0, 0, "QUILLMOR needs at least 80 x 24");
        mvaddstr(1, 0, "Esc quits, dropping unsaved changes"); // term_wait_key's way out
        refresh();
        return;
    }
    int rows = LINES < screen_rows ? LINES : screen_rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            const uint8_t* cell = &ed.video_mem[r * row_bytes + c * 2];
            draw_cell(r, c, cell[0], cell[1]);
        }
    int row = ed.hw_row < rows ? ed.hw_row : rows - 1;
    move(row, ed.hw_col < screen_cols ? ed.hw_col : screen_cols - 1);
    refresh();
    show_cursor_shape(ed.cursor_start == 0);
}

// ---- Keys -------------------------------------------------------------------------

// The terminal's keys, as the terminal library names them, and the PC keys they are.
struct TerminalKey {
    int curses_key;
    uint16_t word;
};

static const TerminalKey terminal_keys[] = {
    {KEY_F(1), extended_key(scan_f1)},     {KEY_F(2), extended_key(scan_f2)},
    {KEY_F(3), extended_key(scan_f3)},     {KEY_F(4), extended_key(scan_f4)},
    {KEY_F(5), extended_key(scan_f5)},     {KEY_F(6), extended_key(scan_f6)},
    {KEY_F(7), extended_key(scan_f7)},     {KEY_F(8), extended_key(scan_f8)},
    {KEY_F(9), extended_key(scan_f9)},     {KEY_F(10), extended_key(scan_f10)},
    {KEY_HOME, extended_key(scan_home)},   {KEY_UP, extended_key(scan_up)},
    {KEY_PPAGE, extended_key(scan_pgup)},  {KEY_LEFT, extended_key(scan_left)},
    {KEY_RIGHT, extended_key(scan_right)}, {KEY_END, extended_key(scan_end)},
    {KEY_DOWN, extended_key(scan_down)},   {KEY_NPAGE, extended_key(scan_pgdn)},
    {KEY_IC, extended_key(scan_ins)},      {KEY_DC, extended_key(scan_del)},
    {KEY_BACKSPACE, key_backspace},        {KEY_ENTER, key_enter},
};

// Alt and a digit, for terminals that keep the function keys for themselves: Alt-1
// to Alt-9 are F1 to F9, Alt-0 is F10.
static const ScanCode alt_digit_keys[10] = {scan_f10, scan_f1, scan_f2, scan_f3, scan_f4,
                                            scan_f5,  scan_f6, scan_f7, scan_f8, scan_f9};

static uint16_t decode_function_key(wint_t key) {
    for (const TerminalKey& k : terminal_keys)
        if (static_cast<wint_t>(k.curses_key) == key) return k.word;
    return 0;
}

// Reads what arrived together with an Esc, without waiting; ERR when nothing did.
static int next_now(wint_t* key) {
    timeout(0);
    int rc = get_wch(key);
    timeout(-1);
    return rc;
}

// Swallows the rest of a control sequence the terminal library did not know (CSI:
// parameters and intermediates up to a final byte; SS3: one byte), so that none of
// its characters is taken for a typed key. What cannot belong to it stays.
static void skip_unknown_sequence(wint_t introducer) {
    wint_t b = 0;
    for (int rc; (rc = next_now(&b)) != ERR;) {
        if (rc == KEY_CODE_YES) {
            ungetch(static_cast<int>(b));
            return;
        }
        if (introducer == L'O' || (b >= 0x40 && b <= 0x7E)) return;
        if (b < 0x20 || b > 0x3F) {
            unget_wch(static_cast<wchar_t>(b));
            return;
        }
    }
}

// Only a lone Esc is the Esc key. Esc at once followed by a digit is Alt and that
// digit: F1 to F10, for terminals that keep the function keys for themselves. Any
// other key behind an Esc (Alt and a letter, an unknown sequence) is no key at all:
// it must not open the quit question, nor type its characters.
static uint16_t decode_escape() {
    wint_t next = 0;
    int rc = next_now(&next);
    if (rc == ERR) return key_esc;
    if (rc == KEY_CODE_YES) {
        if (next == KEY_RESIZE || next == static_cast<wint_t>(key_paste_begin)) {
            ungetch(static_cast<int>(next));
            return key_esc;
        }
        return 0;
    }
    if (next >= L'0' && next <= L'9') return extended_key(alt_digit_keys[next - L'0']);
    if (next == key_esc) {
        unget_wch(static_cast<wchar_t>(next)); // Esc twice: the second is judged on its own
        return key_esc;
    }
    if (next == L'[' || next == L'O') skip_unknown_sequence(next);
    return 0;
}

static uint16_t decode_character(wint_t ch) {
    if (ch == key_esc) return decode_escape();
    if (ch == 0x7F || ch == key_backspace) return key_backspace; // whichever the terminal sends
    if (ch == L'\r') return key_enter;
    if (ch < 0x80) return static_cast<uint16_t>(ch); // 0 (Ctrl-Space) means no key
    if (!cp437_utf8_locale) return ch < 0x100 ? static_cast<uint16_t>(ch) : 0;
    int b = cp437_from_unicode(static_cast<char32_t>(ch));
    return b > 0 ? static_cast<uint16_t>(b) : 0;
}

// A character of pasted text: printable characters and line ends, marked as pasted.
// Control characters, Esc and key sequences in a paste are no keys.
static uint16_t decode_pasted(wint_t ch) {
    if (dropping_paste) return 0;
    uint16_t code = 0;
    if (ch == L'\r' || ch == L'\n')
        code = key_enter;
    else if (ch >= 0x20 && ch != 0x7F)
        code = decode_character(ch);
    return code == 0 ? 0 : static_cast<uint16_t>(scan_pasted << 8 | code);
}

// Keeps track of the marks around a paste; true when key was one.
static bool paste_mark(wint_t key) {
    if (key == static_cast<wint_t>(key_paste_begin)) {
        pasting = true;
        return true;
    }
    if (key == static_cast<wint_t>(key_paste_end)) {
        pasting = false;
        dropping_paste = false;
        return true;
    }
    return false;
}

static void on_ending_signal(int sig);

// One key from the terminal, or 0 when what arrived is no key (a resize, an unknown
// sequence, a character CP437 lacks, a paste's mark) or, with wait false, nothing
// arrived.
static uint16_t next_key(bool wait) {
    wint_t key = 0;
    timeout(wait ? -1 : 0);
    int rc = get_wch(&key);
    timeout(-1);
    if (rc == ERR) {
        // A terminal that is gone gives errors at once and forever; end as on a hangup,
        // now, whatever became of the hangup signal itself.
        if (wait && errno != EINTR) {
            struct pollfd p = {STDIN_FILENO, POLLIN, 0};
            if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
                on_ending_signal(SIGHUP);
        }
        return 0;
    }
    if (rc == KEY_CODE_YES) {
        if (paste_mark(key)) return 0;
        if (key == KEY_RESIZE) {
            clearok(curscr, TRUE);
            show_screen();
            return 0;
        }
        return pasting ? 0 : decode_function_key(key);
    }
    return pasting ? decode_pasted(key) : decode_character(key);
}

uint16_t term_wait_key() {
    for (;;) {
        show_screen();
        uint16_t key = next_key(true);
        if (key == 0) continue;
        if (!too_small()) return key;
        if (key == key_esc) throw TerminalTooSmall{}; // no question can be shown to ask
    }
}

void term_refresh() {
    show_screen();
}

uint16_t term_poll_key() {
    uint16_t key = next_key(false);
    return too_small() ? 0 : key;
}

// Reads the waiting input out rather than flushing it (flushinp), so that the marks
// of a paste among it are seen: a paste whose end has not arrived yet goes as well.
void term_discard_input() {
    wint_t key = 0;
    for (int rc; (rc = next_now(&key)) != ERR;) {
        if (rc != KEY_CODE_YES) continue;
        if (!paste_mark(key) && key == KEY_RESIZE) clearok(curscr, TRUE);
    }
    if (pasting) dropping_paste = true;
}

void term_drop_paste() {
    if (pasting) dropping_paste = true;
}

// ---- Taking the terminal and giving it back ----------------------------------------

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

static void write_all(const char* bytes, size_t n) {
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, bytes, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        bytes += w;
        n -= static_cast<size_t>(w);
    }
}

// Async-signal-safe from here to the handlers' end: write, tcsetattr, tcsetpgrp,
// sigaction, kill, waitid, waitpid and nanosleep only (waitid is a bare system call).
static void emergency_restore(bool take_foreground) {
    write_all(restore_bytes, restore_len);
    if (have_user_modes) set_modes_anyway(&user_modes, take_foreground);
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
    pid_t pid = shell_pid;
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

static void on_ending_signal(int sig) {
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
        write_all(retake_bytes, retake_len);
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
static void catch_signals() {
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

static void release_signals() {
    for_each_ending_signal([](int sig) { signal(sig, SIG_DFL); });
    signal(SIGTSTP, SIG_DFL);
    signal(SIGCONT, SIG_DFL);
}

// Terminals that take the xterm's bracketed paste mode though their terminfo entry
// may not say so.
static bool speaks_xterm_modes(const char* term) {
    for (const char* family : {"xterm", "screen", "tmux", "rxvt"})
        if (strncmp(term, family, strlen(family)) == 0) return true;
    return false;
}

static const char* paste_on = nullptr;  // turns bracketed paste on, when the terminal has it
static const char* paste_off = nullptr; // and off again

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
static std::string shown_on_stderr(const char* name) {
    return shown_name(name != nullptr ? name : "", isatty(STDERR_FILENO) == 1, cp437_utf8_locale);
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
    const char* no_color = getenv("NO_COLOR");
    monochrome = !has_colors() || (no_color != nullptr && no_color[0] != 0);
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
static void send_cap(const char* s) {
    if (s != nullptr) tputs(s, 1, put_byte);
}

// The cursor visible in the terminal's own style, whatever a program left it as.
static void cursor_as_the_user_had_it() {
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
        // Waited for only once the handlers no longer see it: they send signals to its
        // number and its group's.
        siginfo_t ended{};
        while (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
        sigprocmask(SIG_BLOCK, &all, nullptr);
        shell_pid = 0;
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
    write_all(retake_bytes, retake_len);
    pasting = dropping_paste = false;
    resumed = 1;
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

bool term_prompt_line(char* line, size_t cap) {
    // Keys one at a time, without echo; a signal that ends the program meanwhile
    // gives the terminal its modes back first.
    have_user_modes = tcgetattr(STDIN_FILENO, &user_modes) == 0;
    restore_len = retake_len = 0;
    struct termios raw_modes = user_modes;
    raw_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw_modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR);
    raw_modes.c_cc[VMIN] = 1;
    raw_modes.c_cc[VTIME] = 0;
    editor_modes = raw_modes;
    have_editor_modes = have_user_modes;
    catch_signals();
    if (have_user_modes) tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes);
    bool answered = read_console_line(line, cap);
    // What was typed behind the line (the rest of a paste) was meant for no screen
    // the user has seen: it never reaches the editor.
    tcflush(STDIN_FILENO, TCIFLUSH);
    if (have_user_modes) tcsetattr(STDIN_FILENO, TCSANOW, &user_modes);
    release_signals();
    return answered;
}
