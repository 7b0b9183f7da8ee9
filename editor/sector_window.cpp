// Loading, paging and saving the window. The stream position (ed.stream_pos) marks
// where the window came from: a load leaves it just behind the bytes read, and
// nothing moves it again before the window's save question, which writes the window
// back at that position minus its length.

#include "sector_window.h"

#include "editor_state.h"
#include "file_io.h"
#include "key_input.h"
#include "text_screen.h"

#include <cstdio>
#include <cstring>

void load_sector(uint64_t offset) {
    save_sector_prompt();
    ed.stream_pos = offset;
    int error = 0;
    ed.sector_len =
        static_cast<uint16_t>(read_at(ed.cur_file, offset, ed.sector_buf, sector_size, &error));
    ed.sector_unread = error != 0;
    if (ed.sector_unread) put_message(read_error_message);
    ed.stream_pos += ed.sector_len;
    memset(ed.sector_buf + ed.sector_len, 0, sector_size - ed.sector_len);
}

// Keeps the first failed write-back for the report at the end, and counts them all.
static void remember_lost_write(uint64_t at, const char* reason) {
    if (ed.lost_writes++ != 0) return;
    snprintf(ed.lost_path, sizeof ed.lost_path, "%s", ed.file_path);
    ed.lost_offset = at;
    snprintf(ed.lost_reason, sizeof ed.lost_reason, "%s", reason);
}

// Writes the window back where it was loaded from; false when the file refused it.
static bool write_back() {
    uint64_t at = ed.stream_pos - ed.sector_len;
    const char* reason = "";
    bool written = write_at(ed.cur_file, at, ed.sector_buf, ed.sector_len, &reason);
    ed.stream_pos = at + ed.sector_len;
    if (!written) remember_lost_write(at, reason);
    return written;
}

// Waits for a key pressed after the message came up, and takes it, so that a failure is
// seen before the command goes on. Keys typed before do not count.
static void acknowledge_message() {
    discard_typeahead();
    for (;;) {
        uint8_t k = read_key();
        if (k == 0) read_key(); // both codes of an extended key
        if (!ed.key_pasted) return;
    }
}

void save_sector_prompt() {
    // A window that could not be read whole is never written: its bytes are not all the file's.
    if (ed.sector_dirty && ed.access_mark == ' ' && !ed.sector_unread) {
        begin_prompt();
        con_puts("Save patched Sector (CR=Yes/ESC=No) ? ");
        if (read_confirmation() && !write_back()) {
            restart_prompt();
            con_puts("Error writing to File.");
            acknowledge_message();
            leave_prompt(); // the message stays while the command goes on
        } else {
            end_prompt();
        }
    }
    ed.sector_dirty = 0;
    memset(ed.sector_changed, 0, sizeof ed.sector_changed);
    ed.typed_count = 0; // undo never reaches past a saved or declined window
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
