// The terminal backend's keys: what the terminal sends, decoded once into PC keyboard
// codes (key_codes.h), pastes marked as such and the keys behind an Esc told apart.
// Nothing above the backend sees an escape byte.

#include "curses_backend.h"
#include "terminal.h"

#include "cp437_terminal.h"
#include "key_codes.h"

#include <cerrno>
#include <cwchar>
#include <poll.h>
#include <unistd.h>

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
    {KEY_BACKSPACE, key_backspace},           {KEY_ENTER, key_enter},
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

// Alt and the letters that are commands, either case.
static const TerminalKey alt_letter_keys[] = {
    {'c', extended_key(scan_alt_c)},
    {'f', extended_key(scan_alt_f)},
    {'v', extended_key(scan_alt_v)},
    {'w', extended_key(scan_alt_w)},
};

static uint16_t decode_alt_letter(wint_t ch) {
    if (ch >= L'A' && ch <= L'Z') ch += L'a' - L'A';
    for (const TerminalKey& k : alt_letter_keys)
        if (static_cast<wint_t>(k.curses_key) == ch) return k.word;
    return 0;
}

// Only a lone Esc is the Esc key. Esc at once followed by a digit is Alt and that
// digit: F1 to F10, for terminals that keep the function keys for themselves; followed
// by one of alt_letter_keys, Alt and that letter. Any other key behind an Esc (another
// Alt-letter, an unknown sequence) is no key at all: it must not open the quit
// question, nor type its characters.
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
    if (uint16_t alt = decode_alt_letter(next)) return alt;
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
