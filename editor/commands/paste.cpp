// The copy and the paste. The copy reads the range from the file after the window's save
// question, so it holds what the file holds; the paste writes it through the range write,
// never past the file's end. A paste over its own source writes the bytes as they were
// copied, as memmove would.
// State: reads file, window, cursor, mark; changes copy, mark (drop_mark), window and the
// file (the range write).

#include "paste.h"

#include "mark.h"
#include "range_run.h"
#include "range_write.h"

#include "editor_state.h"
#include "file_io.h"
#include "pane_geometry.h"
#include "sector_window.h"
#include "text_screen.h"

#include <cstdio>
#include <cstring>
#include <vector>

static std::vector<uint8_t> copied; // the bytes of the last copy, ed.copy.len of them

void copy_range() {
    uint64_t first = 0, len = 0;
    if (!range_for_command(&first, &len)) return;
    char text[96];
    if (len > copy_limit) {
        snprintf(text, sizeof text, "Range too long to copy: at most %llXh Bytes.",
                 static_cast<unsigned long long>(copy_limit));
        return put_message(text);
    }
    begin_prompt();
    save_sector_prompt(); // what is copied is what the file holds
    std::vector<uint8_t> bytes(len);
    int error = 0;
    if (read_at(ed.file.fd, first, bytes.data(), bytes.size(), &error) != len) {
        end_prompt();
        return put_message(read_error_message);
    }
    copied = std::move(bytes);
    ed.copy.len = len;
    ed.copy.from = first;
    drop_mark();
    range_words("Copied", first, len, text, sizeof text);
    snprintf(text + strlen(text), sizeof text - strlen(text), ".");
    end_prompt();
    put_message(text);
}

void paste_copied() {
    if (ed.copy.len == 0) return put_message("Nothing copied: Alt-C copies the marked Range.");
    if (refused_read_only()) return;
    uint64_t at = ed.window.offset + static_cast<uint64_t>(cursor_place().index);
    if (at >= ed.file.size || ed.copy.len > ed.file.size - at)
        return put_message("Paste would run past the end of the File: refused.");
    begin_prompt();
    RangeWrite w{};
    w.start = at;
    w.len = ed.copy.len;
    w.bytes = copied.data();
    ask_and_write_range(w, write_paste, "Paste", "Pasting...", "Pasted");
}
