// Paints the editor screen into the text screen through the write position; the
// cursor stays where the editing left it.

#include "screen_draw.h"
#include "compare_window.h"

#include "editor_state.h"
#include "field_state.h"
#include "pane_geometry.h"
#include "range_write.h"
#include "text_screen.h"

#include <cstdio>
#include <cstring>

static const char heading_row[] =
    "  OFFSET    00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F   0123456789ABCDEF ";
static const char legend_row[] =
    "\xBA F1-Offset  F2-Find  F3-Repeat-Find   PgUp  PgDn \xBA\xBA     File:      \xBA";
static const char size_label[] = "   Size:  ";
static const char legend_after_size[] =
    "\xBA F5-Load  F6-DOS-Shell   TAB-Hex/ASCII  ESC-Quit \xBA\xBA ";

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

// Writes the lowest n hex digits of value at out[0..n-1].
static void put_digits(uint64_t value, int n, char* out) {
    for (int i = n - 1; i >= 0; --i, value >>= 4) out[i] = hex_digit_chars[value & 15];
}

// Columns 1 to 10 beside a pane row or the size: an offset or size below 16 MiB as six
// digits at columns 3 to 8; a larger one whole, right-aligned at column 8 up to eight
// digits and at column 10 up to ten. Past ten digits the field holds the lowest ten and
// high the digits above them (else high is empty), which are shown on the row above.
constexpr int number_field_width = 10;

static void number_field(uint64_t value, char field[number_field_width + 1], char high[7]) {
    int digits = 1;
    while (digits < 16 && (value >> (4 * digits)) != 0) ++digits;
    memset(field, ' ', number_field_width);
    field[number_field_width] = 0;
    high[0] = 0;
    if (digits <= 6) {
        put_digits(value, 6, field + 2); // columns 3 to 8
    } else if (digits <= 8) {
        put_digits(value, digits, field + 8 - digits); // ends at column 8
    } else if (digits <= number_field_width) {
        put_digits(value, digits, field + number_field_width - digits); // ends at column 10
    } else {
        put_digits(value, number_field_width, field);
        int rest = digits - number_field_width;
        put_digits(value >> (4 * number_field_width), rest, high);
        high[rest] = 0;
    }
}

// Writes value's field at columns 1 to 10 of row, and into high the digits that do not fit.
static void put_number_field(uint64_t value, int row, char high[7]) {
    char field[number_field_width + 1];
    number_field(value, field, high);
    goto_cell(1, row);
    put_string(field);
}

// The digits above a field's lowest ten, on the row above it, from column 1.
static void put_high_digits(const char* high, int row) {
    goto_cell(1, row);
    put_string(high);
    for (size_t i = strlen(high); i < number_field_width; ++i) put_char(' ');
}

// The attribute of a byte typed over and not yet saved or declined.
static uint16_t changed_attr() {
    return ed.text.segment == mono_segment ? attr_changed_mono : attr_changed_colour;
}

// The marked range as drawn now: [range_first, range_first + range_len), none when 0.
static uint64_t range_first, range_len;

static void take_marked_range() {
    if (!marked_range(&range_first, &range_len)) range_len = 0;
}

// The attribute of byte k of the window: marked when a search has just found it, when it
// was typed over, or when it lies in the marked range, else the screen's own.
static uint16_t byte_attr(int k, uint16_t normal) {
    uint64_t pos = ed.window.offset + static_cast<uint64_t>(k);
    const bool mono = ed.text.segment == mono_segment;
    if (ed.search.found_len != 0 && pos >= ed.search.found_offset &&
        pos - ed.search.found_offset < ed.search.found_len)
        return mono ? attr_found_mono : attr_found_colour;
    if (ed.window.changed[k]) return changed_attr();
    if (range_len != 0 && pos >= range_first && pos - range_first < range_len)
        return mono ? attr_range_mono : attr_range_colour;
    if (fields.shown_len != 0 && pos >= fields.shown_first &&
        pos - fields.shown_first < fields.shown_len)
        return mono ? attr_field_mono : attr_field_colour;
    return compare_attr(k, normal);
}

static void draw_pane_rows() {
    take_marked_range();
    char high[7];
    const uint16_t normal = ed.text.attr;
    for (int r = 0; r < 16; ++r) {
        const uint8_t* bytes = &ed.window.bytes[16 * r];
        put_number_field(ed.window.offset + 16 * r, first_pane_row + r, high);
        put_string("\xBA ");
        for (int i = 0; i < 16; ++i) {
            ed.text.attr = byte_attr(16 * r + i, normal);
            put_hex(bytes[i], 2);
            ed.text.attr = normal;
            put_string(" ");
        }
        put_string("\xBA\xBA");
        for (int i = 0; i < 16; ++i) {
            ed.text.attr = byte_attr(16 * r + i, normal);
            put_char(bytes[i]);
            ed.text.attr = normal;
        }
        put_char(dbl_vertical);
    }
    // The same for every row of a window: 16 to the power 10 is a multiple of 256.
    if (high[0] != 0) put_high_digits(high, first_pane_row - 1);
}

void draw_window_byte(int i) {
    take_marked_range();
    const uint16_t normal = ed.text.attr;
    ed.text.attr = byte_attr(i, normal);
    goto_cell(place_col({'h', i, 0}), place_row(i));
    put_hex(ed.window.bytes[i], 2);
    goto_cell(place_col({'a', i, 0}), place_row(i));
    put_char(ed.window.bytes[i]);
    ed.text.attr = normal;
}

static void draw_status_rows() {
    goto_cell(1, 19);
    put_string(size_label);
    put_string(legend_row);
    char high[7];
    put_number_field(ed.file.size, 20, high);
    put_string(legend_after_size);
    put_char(static_cast<uint8_t>(ed.file.access_mark));
    // A longer name would push the frame's right edge off the screen.
    for (int i = 0; i < status_name_width && ed.file.display_name[i] != 0; ++i)
        put_char(static_cast<uint8_t>(ed.file.display_name[i]));
    put_string("  \xBA");
    if (high[0] != 0) { // the label moves up a row to make room
        put_high_digits(high, 19);
        goto_cell(1, 18);
        put_string(size_label);
    }
}

uint64_t position_bar_row(uint64_t pos, uint64_t file_size) {
    if (file_size == 0) return 22;
    // 128 bits: pos x 22 must not overflow whatever the file's size.
    return static_cast<uint64_t>(static_cast<unsigned __int128>(pos) * 22 / file_size);
}

static void draw_position_bar() {
    uint64_t pos = ed.window.offset + static_cast<uint64_t>(cursor_place().index);
    uint64_t marker = position_bar_row(pos, ed.file.size);
    for (int y = 0; y < 22; ++y) {
        goto_cell(0, y);
        if (static_cast<uint64_t>(y) != marker)
            put_char(shade);
        else if (pos == 0)
            put_char(arrow_down);
        else if (pos < ed.file.size - 1)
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

void span_text(uint64_t first, uint64_t len, char* out, size_t cap) {
    snprintf(out, cap, "%06llXh-%06llXh", static_cast<unsigned long long>(first),
             static_cast<unsigned long long>(first + len - 1));
}

void range_row_text(char* out, size_t cap) {
    uint64_t first = 0, len = 0;
    if (!marked_range(&first, &len)) {
        out[0] = 0;
        return;
    }
    char span[48];
    span_text(first, len, span, sizeof span);
    snprintf(out, cap, "Range %s, %llXh Bytes   F10 or Esc drops the mark", span,
             static_cast<unsigned long long>(len));
}
