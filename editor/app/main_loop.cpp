// The key loop. Each handler runs to its end, modally, and the whole screen is
// redrawn before the next key.

#include "main_loop.h"

#include "edited_file.h"
#include "editor_state.h"
#include "field_view.h"
#include "find.h"
#include "inspector.h"
#include "key_input.h"
#include "key_table.h"
#include "pane_geometry.h"
#include "screen_draw.h"
#include "sector_window.h"
#include "text_screen.h"

void start_editing() {
    init_screen();
    move_window(ed.window.offset);
}

void init_screen() {
    detect_video();
    save_screen();
    clear_to_editor_colours();
    place_cursor({'h', 0, 0});
    block_cursor();
    tell_refused_templates();
}

// A window that could not be read whole says so on row 22 whenever no other message
// stands there, so that its missing bytes are never taken for the file's.
static void show_read_error() {
    if (ed.window.unread && row_holder(prompt_row) == held_by_nobody)
        put_message(read_error_message);
}

void main_loop() {
    while (!ed.loop.quit) {
        close_all_prompts(); // between keys no prompt is open
        draw_screen();
        // The field under the cursor, where the drawing put the cursor; its bytes are
        // drawn marked, once more when they are others than those just drawn.
        if (update_field_view(ed.inspector.view == inspector_fields && !ed.mark.set)) draw_screen();
        show_read_error();
        show_inspector();
        uint8_t key = read_command_key();
        unmark_found_match(); // a found match is shown until the next key
        dispatch_key(key);
    }
}

void end_editing() {
    save_sector_prompt();
    abandon_editing();
}

void abandon_editing() {
    line_cursor();
    restore_screen();
    close_edited_file();
}
