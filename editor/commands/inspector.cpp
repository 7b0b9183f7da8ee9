#include "inspector.h"

#include "editor_state.h"
#include "field_state.h"
#include "file_io.h"
#include "pane_geometry.h"
#include "screen_draw.h"
#include "value_text.h"

#include <algorithm>

// Whether the inspector row is blank or the inspector's own: a question's or a
// message's text stays.
static bool row_is_free() {
    return row_holder(inspector_row) != held_by_text;
}

static void put_row(const char* text) {
    uint16_t attr = ed.text_attr;
    ed.text_attr = attr_prompt;
    fill_rows(inspector_row, inspector_row, attr_prompt);
    goto_cell(0, inspector_row);
    put_string(text);
    give_row(inspector_row, text[0] != 0 ? held_by_inspector : held_by_nobody);
    ed.text_attr = attr;
}

// The bytes from the cursor's on, up to 8, as far as they are the file's: the window's
// own (edited) bytes, then the file's past the window.
static size_t bytes_at_cursor(uint64_t pos, int index, uint8_t out[8]) {
    size_t n = 0;
    for (; n < 8 && pos + n < ed.file_size; ++n) {
        size_t at = static_cast<size_t>(index) + n;
        if (at >= sector_size) break;
        if (at >= ed.sector_len) return n; // the file ends inside the window, or it was not read
        out[n] = ed.sector_buf[at];
    }
    if (n < 8 && pos + n < ed.file_size && ed.cur_file >= 0) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(8 - n, ed.file_size - (pos + n)));
        n += read_at(ed.cur_file, pos + n, out + n, want);
    }
    return n;
}

void show_inspector() {
    if (!row_is_free()) return;
    if (ed.mark_set) { // the marked range has the row while it stands
        char text[inspector_width + 1];
        range_row_text(text, sizeof text);
        return put_row(text);
    }
    if (ed.inspector_view == inspector_off) {
        if (row_holder(inspector_row) == held_by_inspector) put_row(""); // a dropped mark's
        return;
    }
    if (ed.inspector_view == inspector_field_view) return put_row(fields.row);
    int index = cursor_place().index;
    uint64_t pos = ed.sector_offset + static_cast<uint64_t>(index);
    uint8_t bytes[8];
    size_t n = bytes_at_cursor(pos, index, bytes);
    format_inspector(ed.inspector_view, pos, bytes, n, ed.inspector_text);
    put_row(ed.inspector_text);
}

void step_inspector() {
    bool mine = row_is_free();
    ed.inspector_view = static_cast<uint8_t>((ed.inspector_view + 1) % (inspector_field_view + 1));
    if (ed.inspector_view == inspector_off && mine) put_row("");
    if (ed.inspector_view == inspector_off) ed.inspector_text[0] = 0;
}
