// The write-out: the range read from the edited file after the window's save question,
// written into the new file block by block, made durable and read back, with the long
// work's progress and its stop by Esc between the blocks.
// State: reads file, window, mark; changes mark (drop_mark, once all is written).

#include "write_out.h"

#include "mark.h"
#include "name_prompt.h"
#include "range_run.h"
#include "range_write.h"
#include "scan_progress.h"

#include "editor_state.h"
#include "file_io.h"
#include "key_input.h"
#include "monotonic_clock.h"
#include "screen_draw.h"
#include "sector_window.h"
#include "text_screen.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// True when name leads to the file being edited.
static bool is_edited_file(const char* name) {
    FileIdentity id = path_identity(name);
    return id.known && id.device == ed.file.device && id.inode == ed.file.inode;
}

// How a write-out went: bytes in the new file, and why it stopped when not all are.
struct OutWrite {
    uint64_t done;
    const char* reason; // nullptr when Esc stopped it
};

// One block of n bytes from pos of the edited file to out at at, durable and read back.
static bool copy_block(int out, uint64_t pos, uint64_t at, size_t n, std::vector<uint8_t>& buf,
                       std::vector<uint8_t>& back, OutWrite* w) {
    int error = 0;
    if (read_at(ed.file.fd, pos, buf.data(), n, &error) != n) {
        w->reason = error != 0 ? strerror(error) : "the file is shorter than the range";
        return false;
    }
    if ((error = write_all(out, buf.data(), n, at)) != 0) {
        w->reason = strerror(error);
        return false;
    }
    if (!sync_writes(out, &w->reason)) return false;
    if (read_stored(out, at, back.data(), n, &error) != n || memcmp(back.data(), buf.data(), n)) {
        w->reason = read_back_differs;
        return false;
    }
    return true;
}

static bool write_blocks(int out, uint64_t first, uint64_t len, OutWrite* w) {
    std::vector<uint8_t> buf(len < range_block ? len : range_block), back(buf.size());
    uint64_t begun = now_ns(), shown_at = 0;
    while (w->done < len) {
        size_t n = static_cast<size_t>(len - w->done < buf.size() ? len - w->done : buf.size());
        if (!copy_block(out, first + w->done, w->done, n, buf, back, w)) return false;
        w->done += n;
        if (w->done < len &&
            !long_work_goes_on(begun, &shown_at, "Writing...", first + w->done, first, len))
            return false;
    }
    return true;
}

void write_out_prompt() {
    uint64_t first = 0, len = 0;
    if (!range_for_command(&first, &len)) return;
    AskedName asked;
    if (!ask_file_name("Enter Filename to write the Range to: ", asked)) return;
    if (!asked.fits) return refuse_file_name(asked);
    save_sector_prompt(); // what is written out is what the file holds
    if (is_edited_file(asked.name)) {
        restart_prompt();
        con_puts("That is the File being edited: nothing written.");
        return leave_prompt();
    }
    bool replace = path_exists(asked.name);
    if (replace) {
        restart_prompt();
        con_puts("File '");
        con_puts(asked.typed);
        con_puts("' exists: write over it (CR=Yes/ESC=No) ? ");
        if (!read_confirmation()) return end_prompt();
    }
    const char* reason = nullptr;
    int out = create_out_file(asked.name, replace, &reason);
    if (out < 0) return refuse_file_name(asked);
    restart_prompt();
    con_puts("Writing...");
    show_screen_now();
    OutWrite w{0, nullptr};
    bool whole = write_blocks(out, first, len, &w);
    close_file(out);
    restart_prompt();
    char span[48], count[24], done[48];
    span_text(first, len, span, sizeof span);
    snprintf(count, sizeof count, "%llXh", static_cast<unsigned long long>(len));
    snprintf(done, sizeof done, "%llXh of %s", static_cast<unsigned long long>(w.done), count);
    const std::string name = asked.typed;
    std::string text;
    if (whole)
        text = "Written " + std::string(count) + " Bytes of " + span + " to '" + name + "'.";
    else if (w.reason == nullptr)
        text = "Write stopped: " + std::string(done) + " Bytes in '" + name + "'.";
    else
        text = "Error writing to '" + name + "': " + w.reason + "; " + done + " Bytes in it.";
    con_puts(text.substr(0, screen_cols).c_str());
    if (whole) drop_mark();
    leave_prompt();
}
