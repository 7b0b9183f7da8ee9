// State: reads window and file (bytes_at), mark, cursor; changes inspector, text's pen.

#include "inspector.h"

#include "bytes_at.h"
#include "editor_state.h"
#include "field_state.h"
#include "pane_geometry.h"
#include "screen_draw.h"
#include "value_text.h"

// Whether the inspector row is blank or the inspector's own: a question's or a
// message's text stays.
static bool row_is_free() {
    return row_holder(inspector_row) != held_by_text;
}

static void put_row(const char* text) {
    uint16_t attr = ed.text.attr;
    ed.text.attr = attr_prompt;
    fill_rows(inspector_row, inspector_row, attr_prompt);
    goto_cell(0, inspector_row);
    put_string(text);
    give_row(inspector_row, text[0] != 0 ? held_by_inspector : held_by_nobody);
    ed.text.attr = attr;
}

void show_inspector() {
    if (!row_is_free()) return;
    if (ed.mark.set) { // the marked range has the row while it stands
        char text[inspector_width + 1];
        range_row_text(text, sizeof text);
        return put_row(text);
    }
    if (ed.inspector.view == inspector_off) {
        if (row_holder(inspector_row) == held_by_inspector) put_row(""); // a dropped mark's
        return;
    }
    if (ed.inspector.view == inspector_field_view) return put_row(fields.row);
    uint64_t pos = ed.window.offset + static_cast<uint64_t>(cursor_place().index);
    uint8_t bytes[8];
    size_t n = bytes_at(pos, bytes, sizeof bytes);
    format_inspector(ed.inspector.view, pos, bytes, n, ed.inspector.text);
    put_row(ed.inspector.text);
}

void step_inspector() {
    bool mine = row_is_free();
    ed.inspector.view = static_cast<uint8_t>((ed.inspector.view + 1) % (inspector_field_view + 1));
    if (ed.inspector.view == inspector_off && mine) put_row("");
    if (ed.inspector.view == inspector_off) ed.inspector.text[0] = 0;
}
