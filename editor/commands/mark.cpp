// State: reads file, window, cursor; changes mark (set_mark, drop_mark); Esc without a
// mark, loop (the quit question).

#include "mark.h"

#include "quit.h"

#include "editor_state.h"
#include "pane_geometry.h"
#include "range_write.h"
#include "text_screen.h"

void toggle_mark() {
    if (ed.mark.set) return drop_mark();
    uint64_t at = ed.window.offset + static_cast<uint64_t>(cursor_place().index);
    if (at >= ed.file.size) return put_message("Past the end of the File: no mark set.");
    set_mark(at);
}

void escape_key() {
    if (!ed.mark.set) return confirm_quit();
    drop_mark();
}

bool range_for_command(uint64_t* first, uint64_t* len) {
    if (!marked_range(first, len)) {
        put_message("No Range marked: F10 sets the mark.");
        return false;
    }
    if (*len > ed.file.size - *first) {
        put_message("The Range runs past the end of the File.");
        return false;
    }
    return true;
}
