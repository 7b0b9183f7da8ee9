// The terminal backend's drawing: ed.screen.video_mem and the hardware cursor shown on the
// terminal through ncursesw, each PC attribute as colours or video attributes, each
// CP437 glyph as the locale can show it. It knows nothing of keys or files.

#include "curses_screen.h"
#include "terminal.h"
#include "terminal_state.h"

#include "cp437_terminal.h"
#include "editor_state.h"

#include <climits>
#include <cstdio>
#include <cwchar>
#include <term.h>
#undef key_backspace
#undef key_enter

constexpr int min_cols = 80;
constexpr int min_rows = 24;

bool too_small() {
    return COLS < min_cols || LINES < min_rows;
}

static const short cga_to_curses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                       COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The curses attributes and colour pair that show a PC attribute byte.
static attr_t curses_attr(uint8_t attr, short* pair) {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    *pair = 0;
    if (term.monochrome) {
        attr_t a = bg != 0 ? A_REVERSE : A_NORMAL;
        return (fg & 8) != 0 ? a | A_BOLD : a;
    }
    attr_t extra = A_NORMAL;
    if (term.colour_pair[attr] == 0 && term.pairs_used + 1 < COLOR_PAIRS) {
        short f = cga_to_curses[fg & 7];
        if ((fg & 8) != 0 && term.colours_16) f = static_cast<short>(f + 8);
        init_pair(++term.pairs_used, f, cga_to_curses[bg]);
        term.colour_pair[attr] = term.pairs_used;
    }
    if ((fg & 8) != 0 && !term.colours_16) extra = A_BOLD;
    *pair = term.colour_pair[attr];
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

// A cursor whose shape starts at the cell's top scan line fills the cell, as on a PC's
// display adapter: the block; any other is the underline.
static bool block_shape() {
    return ed.screen.cursor_start == 0;
}

static void show_cursor_shape(bool block) {
    int shape = block ? 1 : 0;
    if (shape == term.shown_shape) return;
    term.shown_shape = shape;
    if (term.style_cap != nullptr) {
        tputs(tiparm(term.style_cap, block ? 2 : 4), 1, put_byte); // steady block, steady underline
        fflush(stdout);
    } else {
        curs_set(block ? 2 : 1);
    }
}

void show_screen() {
    if (term.resumed) {
        term.resumed = 0;
        clearok(curscr, TRUE);
        curs_set(1); // what the terminal was just told; the shape follows below
        term.shown_shape = -1;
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
            const uint8_t* cell = &ed.screen.video_mem[r * row_bytes + c * 2];
            draw_cell(r, c, cell[0], cell[1]);
        }
    int row = ed.screen.hw_row < rows ? ed.screen.hw_row : rows - 1;
    move(row, ed.screen.hw_col < screen_cols ? ed.screen.hw_col : screen_cols - 1);
    refresh();
    show_cursor_shape(block_shape());
}

void term_refresh() {
    show_screen();
}
