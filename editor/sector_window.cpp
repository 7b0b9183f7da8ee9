// Loading, paging and saving the window. The stream position (ed.stream_pos) marks
// where the window came from: a load leaves it just behind the bytes read, and
// nothing moves it again before the window's save question, which writes the window
// back at that position minus its length.

#include "sector_window.h"

#include "editor_state.h"
#include "file_io.h"
#include "key_input.h"
#include "text_screen.h"

#include <cstring>

void load_sector(uint64_t offset) {
    save_sector_prompt();
    ed.stream_pos = offset;
    ed.sector_len = static_cast<uint16_t>(read_at(ed.cur_file, offset, ed.sector_buf, sector_size));
    ed.stream_pos += ed.sector_len;
    memset(ed.sector_buf + ed.sector_len, 0, sector_size - ed.sector_len);
}

// Writes the window back where it was loaded from; false when the file refused it.
static bool write_back() {
    uint64_t at = ed.stream_pos - ed.sector_len;
    bool written = write_at(ed.cur_file, at, ed.sector_buf, ed.sector_len);
    ed.stream_pos = at + ed.sector_len;
    return written;
}

void save_sector_prompt() {
    if (ed.sector_dirty && ed.access_mark == ' ') {
        // A dialog that opens the question has already remembered the editing cell
        // and moved the cursor into the prompt area; an editor key has not.
        if (ed.hw_row < 22) get_cursor();
        line_cursor();
        set_cursor(0, 22);
        fill_rows(22, 24, attr_prompt);
        con_puts("Save patched Sector (CR=Yes/ESC=No) ? ");
        bool yes = read_confirmation();
        fill_rows(22, 24, attr_prompt);
        if (yes && !write_back()) {
            set_cursor(0, 22);
            con_puts("Error writing to File.");
        }
        set_cursor(ed.cursor_col, ed.cursor_row);
        block_cursor();
    }
    ed.sector_dirty = 0;
}

void prev_sector() {
    if (ed.sector_offset == 0) return;
    ed.sector_offset -= sector_size;
    load_sector(ed.sector_offset);
}

void next_sector() {
    if (ed.sector_offset + sector_size >= ed.file_size) return;
    ed.sector_offset += sector_size;
    load_sector(ed.sector_offset);
}
