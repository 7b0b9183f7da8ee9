// The write-out: the range read from the edited file after the window's save question,
// written into the new file block by block, made durable and read back, with the long
// work's progress and its stop by Esc (or an ending signal) between the blocks; a failed
// block is cut off again, so that the file holds what the message says.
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

// True when id is the file being edited, by whatever name or link it was reached.
static bool is_edited_file(const FileIdentity& id) {
    return id.known && id.device == ed.file.device && id.inode == ed.file.inode;
}

static bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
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
        if (w->done < len && held_ending_signal() != 0) return false; // as at Esc, then told
        if (w->done < len &&
            !long_work_goes_on(begun, &shown_at, "Writing...", first + w->done, first, len))
            return false;
    }
    return true;
}

static void refuse_out_file(const AskedName& asked, const char* reason) {
    restart_prompt();
    put_message_rows(
        with_name_within_row("Error opening File '", asked.typed, std::string("': ") + reason)
            .c_str());
    leave_prompt();
}

static void refuse_edited_file() {
    restart_prompt();
    con_puts("That is the File being edited: nothing written.");
    leave_prompt();
}

// Opens the named file without changing it, and keeps it only when it is not the file being
// edited and, for one that was there, the user lets it be written over and the name still
// leads to it then: -1 otherwise, with the prompt closed and the reason told.
static int open_checked_out_file(const AskedName& asked) {
    bool existed = false;
    const char* reason = nullptr;
    int out = open_out_file(asked.name, &existed, &reason);
    if (out < 0) {
        refuse_out_file(asked, reason);
        return -1;
    }
    FileIdentity opened = file_identity(out);
    if (is_edited_file(opened)) {
        close_file(out);
        refuse_edited_file();
        return -1;
    }
    if (!existed) return out;
    restart_prompt();
    con_puts(
        with_name_within_row("File '", asked.typed, "' exists: write over it (CR=Yes/ESC=No) ? ")
            .c_str());
    if (!read_confirmation()) {
        close_file(out);
        end_prompt();
        return -1;
    }
    FileIdentity named = path_identity(asked.name); // another process may have swapped it
    if (is_edited_file(named)) {
        close_file(out);
        refuse_edited_file();
        return -1;
    }
    if (!same_file(named, opened)) {
        close_file(out);
        restart_prompt();
        put_message_rows(
            with_name_within_row("File '", asked.typed, "' changed meanwhile: nothing written.")
                .c_str());
        leave_prompt();
        return -1;
    }
    if (!cut_file(out, 0, &reason)) {
        close_file(out);
        refuse_out_file(asked, reason);
        return -1;
    }
    return out;
}

void write_out_prompt() {
    uint64_t first = 0, len = 0;
    if (!range_for_command(&first, &len)) return;
    AskedName asked;
    if (!ask_file_name("Enter Filename to write the Range to: ", asked)) return;
    if (!asked.fits) return refuse_file_name(asked);
    save_sector_prompt(); // what is written out is what the file holds
    int out = open_checked_out_file(asked);
    if (out < 0) return;
    restart_prompt();
    con_puts("Writing...");
    show_screen_now();
    OutWrite w{0, nullptr};
    hold_ending_signals(true);
    bool whole = write_blocks(out, first, len, &w);
    if (!whole && !cut_file(out, w.done)) w.done = file_length(out); // what it holds is said
    close_file(out);
    restart_prompt();
    char span[48], count[24], done[48];
    span_text(first, len, span, sizeof span);
    snprintf(count, sizeof count, "%llXh", static_cast<unsigned long long>(len));
    snprintf(done, sizeof done, "%llXh of %s", static_cast<unsigned long long>(w.done), count);
    std::string before, after;
    if (whole) {
        before = "Written " + std::string(count) + " Bytes of " + span + " to '";
        after = "'.";
    } else if (w.reason == nullptr) {
        before = "Write stopped: " + std::string(done) + " Bytes in '";
        after = "'.";
    } else {
        before = "Error writing to '";
        after = std::string("': ") + w.reason + "; " + done + " Bytes in it.";
    }
    std::string text = with_name_within_row(before, asked.typed, after);
    put_message_rows(text.c_str());
    if (whole) drop_mark();
    leave_prompt();
    if (int sig = held_ending_signal()) // the name whole there
        end_by_signal(sig, "quillmor: " + before + asked.typed + after + "\n");
    hold_ending_signals(false);
}
