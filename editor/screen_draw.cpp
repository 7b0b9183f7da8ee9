// Paints the editor screen into the text screen through the write position; the
// cursor stays where the editing left it.

#include "screen_draw.h"

#include "editor_state.h"
#include "text_screen.h"

static const char heading_row[] =
    "  OFFSET    00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F   0123456789ABCDEF ";
static const char legend_row[] =
    "   Size:  \xBA F1-Offset  F2-Find  F3-Repeat-Find   PgUp  PgDn \xBA\xBA     File:      \xBA";
static const char legend_after_size[] =
    "  \xBA F5-Load  F6-DOS-Shell   TAB-Hex/ASCII  ESC-Quit \xBA\xBA ";

constexpr uint8_t dbl_vertical = 0xBA;
constexpr uint8_t dbl_horizontal = 0xCD;
constexpr uint8_t shade = 0xB1;
constexpr uint8_t arrow_down = 0x19;
constexpr uint8_t arrow_up = 0x18;
constexpr uint8_t arrow_up_down = 0x12;
constexpr int status_name_width = 12; // the file field holds 12 characters

// A horizontal frame row: ten blanks, then both boxes' edges with the given corners.
static void draw_frame_row(int row, uint8_t left, uint8_t right) {
    goto_cell(1, row);
    put_string("          ");
    put_char(left);
    for (int i = 0; i < 49; ++i) put_char(dbl_horizontal);
    put_char(right);
    put_char(left);
    for (int i = 0; i < 16; ++i) put_char(dbl_horizontal);
    put_char(right);
}

static void draw_pane_rows() {
    for (int r = 0; r < 16; ++r) {
        const uint8_t* bytes = &ed.sector_buf[16 * r];
        goto_cell(1, first_pane_row + r);
        put_string("  ");
        put_hex(static_cast<uint32_t>(ed.sector_offset + 16 * r), 6);
        put_string("  \xBA ");
        for (int i = 0; i < 16; ++i) {
            put_hex(bytes[i], 2);
            put_string(" ");
        }
        put_string("\xBA\xBA");
        for (int i = 0; i < 16; ++i) put_char(bytes[i]);
        put_char(dbl_vertical);
    }
}

static void draw_status_rows() {
    goto_cell(1, 19);
    put_string(legend_row);
    goto_cell(1, 20);
    put_string("  ");
    put_hex(static_cast<uint32_t>(ed.file_size), 6);
    put_string(legend_after_size);
    put_char(static_cast<uint8_t>(ed.access_mark));
    // A longer name would push the frame's right edge off the screen.
    for (int i = 0; i < status_name_width && ed.display_name[i] != 0; ++i)
        put_char(static_cast<uint8_t>(ed.display_name[i]));
    put_string("  \xBA");
}

uint64_t position_bar_row(uint64_t pos, uint64_t file_size) {
    if (file_size == 0) return 22;
    // 128 bits: pos x 22 must not overflow whatever the file's size.
    return static_cast<uint64_t>(static_cast<unsigned __int128>(pos) * 22 / file_size);
}

static void draw_position_bar() {
    get_cursor();
    uint64_t pos = ed.sector_offset + cell_index(ed.pane, ed.cursor_col, ed.cursor_row);
    uint64_t marker = position_bar_row(pos, ed.file_size);
    for (int y = 0; y < 22; ++y) {
        goto_cell(0, y);
        if (static_cast<uint64_t>(y) != marker)
            put_char(shade);
        else if (pos == 0)
            put_char(arrow_down);
        else if (pos < ed.file_size - 1)
            put_char(arrow_up_down);
        else
            put_char(arrow_up);
    }
}

void draw_screen() {
    goto_cell(1, 0);
    put_string(heading_row);
    draw_frame_row(1, 0xC9, 0xBB);
    draw_pane_rows();
    draw_frame_row(18, 0xCC, 0xB9);
    draw_status_rows();
    draw_frame_row(21, 0xC8, 0xBC);
    draw_position_bar();
}
