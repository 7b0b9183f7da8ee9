// Following an offset stored in the file. State: reads inspector (the view on show), file,
// window, mark, the field view's templates (through field_view.h); changes the window and the
// cursor (go_to_place), jumps (note_jump).

#include "follow_offset.h"

#include "cursor_moves.h"
#include "field_view.h"

#include "bytes_at.h"
#include "editor_state.h"
#include "jump_history.h"
#include "pane_geometry.h"
#include "text_screen.h"
#include "value_text.h"

#include <cstdio>

// The jump to offset, which what names (a reading, a field's path); refused past the end
// with nothing moved.
static void jump_within_file(uint64_t offset, const char* what) {
    if (offset >= ed.file.size) {
        char text[81];
        snprintf(text, sizeof text, "Offset %llXh (%s) is past the end (size %llXh)",
                 static_cast<unsigned long long>(offset), what,
                 static_cast<unsigned long long>(ed.file.size));
        return put_message(text);
    }
    jump_to_byte(offset);
}

// The place a template computes from the field under the cursor: refused past the end,
// or when its pos could not be computed, with nothing moved.
static void follow_position(const FieldTarget& t) {
    if (!t.offset) {
        char text[81];
        snprintf(text, sizeof text, "No position for %s: %s", t.path.c_str(), t.why.c_str());
        return put_message(text);
    }
    jump_within_file(*t.offset, t.path.c_str());
}

void follow_offset() {
    // The field view is on show (a marked range has its row while it stands).
    if (ed.inspector.view == inspector_fields && !ed.mark.set)
        if (const auto t = position_under_cursor()) return follow_position(*t);
    OffsetReading reading = offset_reading(ed.inspector.view);
    uint8_t bytes[8];
    if (bytes_at_cursor(bytes, reading.width) < reading.width) {
        char text[81];
        snprintf(text, sizeof text, "No %s at the cursor: the file ends first", reading.name);
        return put_message(text);
    }
    jump_within_file(read_value(bytes, reading.width, reading.big_endian), reading.name);
}

void jump_to_byte(uint64_t offset) {
    note_jump(); // Alt-O comes back here
    go_to_place(offset, ed.cursor.pane);
}
