// The terminal backend's keys: what the terminal sends, decoded once into PC keyboard
// codes (key_codes.h), pastes marked as such, the mouse's reports turned into keys of
// their own and the keys behind an Esc told apart. Nothing above the backend sees an
// escape byte.

#include "curses_keys.h"
#include "curses_screen.h"
#include "signals.h"
#include "terminal.h"
#include "terminal_state.h"

#include "cp437_terminal.h"
#include "editor_state.h"
#include "key_codes.h"
#include "key_sequences.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <poll.h>
#include <unistd.h>
#include <vector>

// Keys of the editor's own, beyond the terminal library's: the marks that bracket a
// paste, and the starts of the mouse's reports (SGR, and the older X10 form). Their
// numbers lie well past those the library gives the keys a description adds of its own
// (rxvt's shifted keys, say), which count up from KEY_MAX.
constexpr int key_own_first = KEY_MAX + 0x400;
constexpr int key_paste_begin = key_own_first;
constexpr int key_paste_end = key_own_first + 1;
constexpr int key_mouse_sgr = key_own_first + 2;
constexpr int key_mouse_x10 = key_own_first + 3;

// The terminal's keys, as the terminal library names them, and the PC keys they are.
struct TerminalKey {
    int curses_key;
    uint16_t word;
};

static const TerminalKey terminal_keys[] = {
    {KEY_F(1), extended_key(scan_f1)},        {KEY_F(2), extended_key(scan_f2)},
    {KEY_F(3), extended_key(scan_f3)},        {KEY_F(4), extended_key(scan_f4)},
    {KEY_F(5), extended_key(scan_f5)},        {KEY_F(6), extended_key(scan_f6)},
    {KEY_F(7), extended_key(scan_f7)},        {KEY_F(8), extended_key(scan_f8)},
    {KEY_F(9), extended_key(scan_f9)},        {KEY_F(10), extended_key(scan_f10)},
    {KEY_F(15), extended_key(scan_shift_f3)}, {KEY_F(21), extended_key(scan_shift_f9)},
    {KEY_HOME, extended_key(scan_home)},      {KEY_UP, extended_key(scan_up)},
    {KEY_PPAGE, extended_key(scan_pgup)},     {KEY_LEFT, extended_key(scan_left)},
    {KEY_RIGHT, extended_key(scan_right)},    {KEY_END, extended_key(scan_end)},
    {KEY_DOWN, extended_key(scan_down)},      {KEY_NPAGE, extended_key(scan_pgdn)},
    {KEY_IC, extended_key(scan_ins)},         {KEY_DC, extended_key(scan_del)},
    {KEY_FIND, extended_key(scan_home)},      {KEY_SELECT, extended_key(scan_end)},
    {KEY_BACKSPACE, key_backspace},           {KEY_ENTER, key_enter},
};

// The forms of key_sequences.h that the backend defined itself: key_form_first + i stands
// for the i-th form defined, whose key is form_words[i] (a terminal taken over again
// defines its forms anew, under new numbers).
constexpr int key_form_first = key_own_first + 4;
static std::vector<uint16_t> form_words;

static void define_form(const char* bytes, uint16_t word, bool over_description) {
    if (!over_description && key_defined(bytes) != 0) return;
    define_key(bytes, key_form_first + static_cast<int>(form_words.size()));
    form_words.push_back(word);
}

void define_terminal_keys(const char* term_name) {
    for (const KeySequences& k : key_sequences)
        for (const char* form : k.forms)
            if (form != nullptr) define_form(form, k.word, false);
    if (strncmp(term_name, "linux", 5) == 0)
        for (const KeySequences& k : linux_console_sequences)
            for (const char* form : k.forms)
                if (form != nullptr) define_form(form, k.word, true);
    if (term.paste_on != nullptr) {
        const char* begin = cap_string("PS");
        const char* end = cap_string("PE");
        define_key(begin != nullptr ? begin : "\033[200~", key_paste_begin);
        define_key(end != nullptr ? end : "\033[201~", key_paste_end);
    }
    if (term.mouse_on != nullptr) {
        define_key("\033[<", key_mouse_sgr);
        define_key("\033[M", key_mouse_x10);
    }
}

// Alt and a key, for terminals that keep the function keys for themselves: Alt-1 to
// Alt-9 are F1 to F9, Alt-0 is F10; Alt-b (back) is Shift-F3 and Alt-p (previous) Shift-F9.
static const ScanCode alt_digit_keys[10] = {scan_f10, scan_f1, scan_f2, scan_f3, scan_f4,
                                            scan_f5,  scan_f6, scan_f7, scan_f8, scan_f9};

// Alt and the letters that are keys, either case: the shifted keys a terminal may lack,
// the range commands, the way back, and the commands that read what the bytes mean.
static const TerminalKey alt_letter_keys[] = {
    {'b', extended_key(scan_shift_f3)}, {'p', extended_key(scan_shift_f9)},
    {'c', extended_key(scan_alt_c)},    {'f', extended_key(scan_alt_f)},
    {'v', extended_key(scan_alt_v)},    {'w', extended_key(scan_alt_w)},
    {'d', extended_key(scan_alt_d)},    {'g', extended_key(scan_alt_g)},
    {'h', extended_key(scan_alt_h)},    {'o', extended_key(scan_alt_o)},
    {'t', extended_key(scan_alt_t)},    {'n', extended_key(scan_alt_n)},
    {'m', extended_key(scan_alt_m)},    {'i', extended_key(scan_alt_i)},
    {'x', extended_key(scan_alt_x)},    {'k', extended_key(scan_alt_k)},
    {'j', extended_key(scan_alt_j)},
};

static uint16_t alt_key(wint_t key) {
    if (key >= L'0' && key <= L'9') return extended_key(alt_digit_keys[key - L'0']);
    if (key >= L'A' && key <= L'Z') key += L'a' - L'A';
    for (const TerminalKey& k : alt_letter_keys)
        if (static_cast<wint_t>(k.curses_key) == key) return k.word;
    return 0;
}

static uint16_t decode_function_key(wint_t key) {
    const wint_t first_form = key_form_first;
    if (key >= first_form && key - first_form < form_words.size())
        return form_words[key - first_form];
    for (const TerminalKey& k : terminal_keys)
        if (static_cast<wint_t>(k.curses_key) == key) return k.word;
    return 0;
}

// Reads what arrived within ms milliseconds; ERR when nothing did.
static int next_within(wint_t* key, int ms) {
    timeout(ms);
    int rc = get_wch(key);
    timeout(-1);
    return rc;
}

// Reads what arrived together with an Esc, without waiting; ERR when nothing did.
static int next_now(wint_t* key) {
    return next_within(key, 0);
}

static uint16_t decode_sgr_report();
static uint16_t decode_x10_report();

// Swallows the rest of a control sequence the terminal library did not know (CSI:
// parameters and intermediates up to a final byte; SS3: one byte; a mouse report whole),
// so that none of its characters is taken for a typed key. What cannot belong to it stays.
static void skip_unknown_sequence(wint_t introducer) {
    wint_t b = 0;
    for (int rc, first = 1; (rc = next_now(&b)) != ERR; first = 0) {
        if (first && introducer == L'[' && rc != KEY_CODE_YES && (b == L'<' || b == L'M')) {
            // a mouse report where the mouse is not on: read whole, as where it is
            if (b == L'<')
                decode_sgr_report();
            else
                decode_x10_report();
            return;
        }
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

// Only a lone Esc is the Esc key. Esc at once followed by a digit, b, p or one of the
// letters of the range commands, the way back, the bookmarks and the commands that read
// what the bytes mean (c, f, v, w, x, o, i, k, j, d, g, h) is Alt and that key (alt_key).
// Any other key behind an Esc (Alt and another letter, an unknown sequence) is no key at
// all: it must not open the quit question, nor type its characters.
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
    if (uint16_t alt = alt_key(next)) return alt;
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
    if (term.dropping_paste) return 0;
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
        term.pasting = true;
        return true;
    }
    if (key == static_cast<wint_t>(key_paste_end)) {
        term.pasting = false;
        term.dropping_paste = false;
        return true;
    }
    return false;
}

// The mouse's event: button code b (with the modifiers' bits), at the 1-based cell
// (x, y), a press or a release. A left click without Shift, Alt or Ctrl is a click on
// its cell, kept in ed.keys.click_col and ed.keys.click_row; the wheel pages; anything else (a
// release, another button, a click that the terminal left to its selection) is no key.
static uint16_t mouse_event(unsigned b, unsigned x, unsigned y, bool press) {
    constexpr unsigned wheel_up = 64, wheel_down = 65;
    if (!press || x == 0 || y == 0) return 0;
    if (b == wheel_up) return extended_key(scan_wheel_up);
    if (b == wheel_down) return extended_key(scan_wheel_down);
    if (b != 0 || x > 255 || y > 255) return 0;
    ed.keys.click_col = static_cast<uint8_t>(x - 1);
    ed.keys.click_row = static_cast<uint8_t>(y - 1);
    return extended_key(scan_click);
}

// The rest of an SGR report, after its "\033[<": "b;x;y" and M for a press, m for a
// release. Its bytes may come apart on a slow link, as a key's may. It is read whole, up
// to its M or m, whatever stands between (a sign, a colon, a fourth field, a letter, a
// character past ASCII): a report that is not "b;x;y" is no event, and none of it is a
// key. What ends it otherwise (the escape delay, a control character, a key the terminal
// library knew) ends it as no event; the control character or key stays to be read.
static uint16_t decode_sgr_report() {
    unsigned field[3] = {0, 0, 0};
    int n = 0;
    bool digits = false, well_formed = true;
    wint_t ch = 0;
    for (int rc; (rc = next_within(&ch, escape_delay_ms())) != ERR;) {
        if (rc == KEY_CODE_YES) {
            ungetch(static_cast<int>(ch));
            return 0;
        }
        if (ch < 0x20 || ch == 0x7F) {
            unget_wch(static_cast<wchar_t>(ch));
            return 0;
        }
        if (ch == L'M' || ch == L'm') {
            if (!well_formed || n != 2 || !digits) return 0;
            return mouse_event(field[0], field[1], field[2], ch == L'M');
        }
        if (ch >= L'0' && ch <= L'9') {
            if (field[n] < 100000) field[n] = field[n] * 10 + (ch - L'0');
            digits = true;
        } else if (ch == L';' && n < 2 && digits) {
            ++n;
            digits = false;
        } else {
            well_formed = false;
        }
    }
    return 0;
}

// The rest of an X10 report, after its "\033[M": three bytes, each 32 more than the
// button code, the column and the row; button code 3 is a release. The three are read
// whatever they are: one below 32 makes the report no event, and none of it a key.
static uint16_t decode_x10_report() {
    unsigned field[3] = {0, 0, 0};
    bool well_formed = true;
    for (unsigned& f : field) {
        wint_t ch = 0;
        int rc = next_within(&ch, escape_delay_ms());
        if (rc == ERR) return 0;
        if (rc == KEY_CODE_YES) {
            ungetch(static_cast<int>(ch));
            return 0;
        }
        if (ch < 32) well_formed = false;
        f = ch < 32 ? 0 : static_cast<unsigned>(ch) - 32;
    }
    if (!well_formed) return 0;
    bool release = (field[0] & 3) == 3 && field[0] < 64;
    return mouse_event(field[0], field[1], field[2], !release);
}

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
        if (key == static_cast<wint_t>(key_mouse_sgr) ||
            key == static_cast<wint_t>(key_mouse_x10)) {
            uint16_t event = key == static_cast<wint_t>(key_mouse_sgr) ? decode_sgr_report()
                                                                       : decode_x10_report();
            return term.pasting ? 0 : event; // read whole either way: none of it is typed
        }
        if (key == KEY_MOUSE) { // the description's own report, where the mouse is off
            const char* report = cap_string("kmous");
            if (report != nullptr && strcmp(report, "\033[<") == 0)
                decode_sgr_report();
            else
                decode_x10_report();
            return 0;
        }
        if (key == KEY_RESIZE) {
            clearok(curscr, TRUE);
            show_screen();
            return 0;
        }
        return term.pasting ? 0 : decode_function_key(key);
    }
    return term.pasting ? decode_pasted(key) : decode_character(key);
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
    if (term.pasting) term.dropping_paste = true;
}

void term_drop_paste() {
    if (term.pasting) term.dropping_paste = true;
}
