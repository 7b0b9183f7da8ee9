// Taking the terminal over and giving it back: terminfo's capabilities, the modes, the
// bytes a signal handler sends to give the terminal back, bracketed paste and the mouse.

#include "curses_keys.h"
#include "signals.h"
#include "terminal.h"
#include "terminal_state.h"

#include "no_colour.h"
#include "terminal_description.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <term.h>
#include <unistd.h>
#undef key_backspace
#undef key_enter

// Terminals that take the xterm's bracketed paste and mouse modes though their terminfo
// entry may not say so.
static bool speaks_xterm_modes(const char* term_name) {
    for (const char* family : {"xterm", "screen", "tmux", "rxvt"})
        if (strncmp(term_name, family, strlen(family)) == 0) return true;
    return false;
}

static void setup_paste(const char* term_name) {
    term.paste_on = cap_string("BE");
    term.paste_off = cap_string("BD");
    if (term.paste_on == nullptr && speaks_xterm_modes(term_name)) {
        term.paste_on = "\033[?2004h";
        term.paste_off = "\033[?2004l";
    }
    if (term.paste_on == nullptr || term.paste_off == nullptr)
        term.paste_on = term.paste_off = nullptr;
    term.pasting = term.dropping_paste = false;
}

// The mouse reports button presses and the wheel, as SGR reports where the terminal has
// them (older ones fall back to the X10 form): on a terminal of the xterm family, or one
// whose description reads SGR reports, unless NO_MOUSE is set and not empty. A click
// with Shift is left to the terminal, which selects text with it.
static void setup_mouse(const char* term_name) {
    term.mouse_on = term.mouse_off = nullptr;
    const char* refused = getenv("NO_MOUSE");
    if (refused != nullptr && refused[0] != 0) return;
    const char* report = cap_string("kmous");
    if (!speaks_xterm_modes(term_name) && (report == nullptr || strcmp(report, "\033[<") != 0))
        return;
    term.mouse_on = "\033[?1000h\033[?1006h";
    term.mouse_off = "\033[?1006l\033[?1000l";
}

bool term_usable() {
    static bool usable = false; // once found usable, TERM's entry is not read again for it
    if (usable) return true;
    const char* term_name = getenv("TERM");
    if (term_name == nullptr || term_name[0] == 0) {
        fprintf(stderr, "quillmor: TERM is not set: the editor cannot tell which terminal "
                        "it draws on\n");
        return false;
    }
    const TerminalDescription d = describe_terminal(term_name, STDOUT_FILENO);
    if (!d.found) {
        fprintf(stderr, "quillmor: cannot use the terminal '%s'\n",
                shown_on_stderr(term_name).c_str());
        return false;
    }
    if (!d.addressable) {
        fprintf(stderr,
                "quillmor: the terminal '%s' cannot place the cursor; "
                "the editor needs a full-screen terminal\n",
                shown_on_stderr(term_name).c_str());
        return false;
    }
    usable = true;
    return true;
}

// What gives the terminal back (at the end, and from a signal handler) and what takes
// it over again after a stop or F6.
static void collect_mode_bytes() {
    clear_mode_bytes();
    restore_with(cap_string("sgr0"));
    restore_with(cap_string("cnorm"));
    if (term.style_cap != nullptr) restore_with(cap_string("Se"));
    restore_with(term.paste_off);
    restore_with(term.mouse_off);
    restore_with(cap_string("rmkx"));
    restore_with(cap_string("rmcup"));
    retake_with(cap_string("smcup"));
    retake_with(cap_string("smkx"));
    retake_with(term.paste_on);
    retake_with(term.mouse_on);
    retake_with(cap_string("cnorm"));
}

bool term_open() {
    term.have_user_modes = tcgetattr(STDIN_FILENO, &term.user_modes) == 0;
    if (!term_usable()) return false;
    const char* term_name = getenv("TERM");
    // The size is the terminal's own, asked of it, whatever COLUMNS and LINES say: ncurses
    // then puts the terminal's size into them instead of taking theirs.
    use_tioctl(TRUE);
    if (newterm(term_name, stdout, stdin) == nullptr) {
        fprintf(stderr, "quillmor: cannot use the terminal '%s'\n",
                shown_on_stderr(term_name).c_str());
        return false;
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(escape_delay_ms());
    term.monochrome = !has_colors() || colours_refused();
    if (!term.monochrome) {
        start_color();
        term.colours_16 = COLORS >= 16;
    }
    memset(term.colour_pair, 0, sizeof term.colour_pair);
    term.pairs_used = 0;
    term.style_cap = cap_string("Ss");
    term.shown_shape = -1;
    setup_paste(term_name);
    setup_mouse(term_name);
    define_terminal_keys(term_name);
    // Sent at once, ahead of the first screen: left in a buffer, a mode could reach the
    // terminal only when the editor leaves it.
    send_cap(term.paste_on);
    send_cap(term.mouse_on);
    fflush(stdout);
    collect_mode_bytes();
    term.have_editor_modes = tcgetattr(STDIN_FILENO, &term.editor_modes) == 0;
    catch_signals();
    term.active = true;
    return true;
}

void term_close() {
    if (!term.active) return;
    term.active = false;
    endwin();
    send_cap(term.paste_off);
    send_cap(term.mouse_off);
    cursor_as_the_user_had_it();
    fflush(stdout);
    release_signals();
}

bool term_is_monochrome() {
    return term.monochrome;
}
