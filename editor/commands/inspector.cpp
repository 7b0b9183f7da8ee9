// State: reads window and file (bytes_at), mark, cursor; changes inspector, text's pen, and
// row 22 for Alt-D's word and for a decoder that cannot be loaded.

#include "inspector.h"

#include "bytes_at.h"
#include "editor_state.h"
#include "field_state.h"
#include "file_io.h"
#include "instruction_decode.h"
#include "instruction_text.h"
#include "pane_geometry.h"
#include "screen_draw.h"
#include "text_screen.h"
#include "value_text.h"

#include <cstdio>
#include <string>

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
    if (ed.inspector.view == inspector_fields) return put_row(fields.row);
    uint64_t pos = ed.window.offset + static_cast<uint64_t>(cursor_place().index);
    uint8_t bytes[max_instruction_len];
    if (ed.inspector.view == inspector_code) {
        size_t n = bytes_at(pos, bytes, max_instruction_len);
        format_instruction_row(pos, bytes, n, code_mode(), ed.inspector.text);
    } else {
        size_t n = bytes_at(pos, bytes, 8);
        format_inspector(ed.inspector.view, pos, bytes, n, ed.inspector.text);
    }
    put_row(ed.inspector.text);
}

uint8_t code_mode() {
    EditorState::Inspector& in = ed.inspector;
    if (!in.code_chosen || in.code_device != ed.file.device || in.code_inode != ed.file.inode) {
        uint8_t head[8];
        size_t n = ed.file.fd >= 0 ? read_at(ed.file.fd, 0, head, sizeof head) : 0;
        in.code_mode = starting_code_mode(head, n);
        in.code_chosen = 1;
        in.code_device = ed.file.device;
        in.code_inode = ed.file.inode;
    }
    return in.code_mode;
}

void step_code_mode() {
    ed.inspector.code_mode = next_code_mode(code_mode());
    if (ed.inspector.view == inspector_code) return; // the row shows the new mode
    char text[48];
    snprintf(text, sizeof text, "Instructions in %s (F4 shows them)",
             code_mode_name(ed.inspector.code_mode));
    put_message(text);
}

void step_inspector() {
    bool mine = row_is_free();
    ed.inspector.view = static_cast<uint8_t>((ed.inspector.view + 1) % inspector_view_count);
    if (ed.inspector.view == inspector_off && mine) put_row("");
    if (ed.inspector.view == inspector_off) ed.inspector.text[0] = 0;
    if (ed.inspector.view != inspector_code) return;
    if (const char* why = decoder_missing()) { // the view then shows every byte as "db XXh"
        std::string text = why;
        text[0] = 'C';
        put_message_rows(text.c_str());
    }
}
