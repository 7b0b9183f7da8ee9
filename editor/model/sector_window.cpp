// Loading, paging and saving the window. The stream position (ed.window.stream_pos) marks
// where the window came from: a load leaves it just behind the bytes read, and
// nothing moves it again before the window's save question, which writes the bytes
// typed over back at that position minus the window's length.

#include "sector_window.h"

#include "compare_window.h"
#include "editor_state.h"
#include "file_io.h"
#include "key_input.h"
#include "text_screen.h"
#include "write_history.h"

#include <cstdio>
#include <cstring>
#include <utility>

// Reads the window at offset; bytes past the end of the file read as 0.
static void read_window(uint64_t offset) {
    ed.window.stream_pos = offset;
    int error = 0;
    ed.window.len =
        static_cast<uint16_t>(read_at(ed.file.fd, offset, ed.window.bytes, sector_size, &error));
    ed.window.unread = error != 0;
    if (ed.window.unread) put_message(read_error_message);
    ed.window.stream_pos += ed.window.len;
    memset(ed.window.bytes + ed.window.len, 0, sector_size - ed.window.len);
    memcpy(ed.window.as_read, ed.window.bytes, sizeof ed.window.as_read);
    ed.window.past_end_told = 0;
    read_compare_window(offset);
}

// Where the window was read from: the stream stands right behind its bytes.
static uint64_t window_origin() {
    return ed.window.stream_pos - ed.window.len;
}

// Keeps the first failed write-back for the report at the end, and counts them all.
static void remember_lost_write(uint64_t at, const char* reason) {
    if (ed.lost.count++ != 0) return;
    snprintf(ed.lost.path, sizeof ed.lost.path, "%s", ed.file.path);
    ed.lost.offset = at;
    snprintf(ed.lost.reason, sizeof ed.lost.reason, "%s", reason);
}

// Writes each run of typed-over bytes inside the file at at, one write per run, makes
// them durable and reads the window back. Every other byte stays as the file holds it,
// so a change another writer made meanwhile is kept; *other_writer tells whether one
// did, to a byte typed over or not. False, with *reason, when the file refused the bytes.
static bool write_typed_bytes(uint64_t at, bool* other_writer, const char** reason) {
    const int fd = ed.file.fd;
    const size_t len = ed.window.len;
    uint8_t now[sector_size];
    int error = 0;
    if (read_at(fd, at, now, len, &error) != len) { // nothing is written to a shrunk file
        *reason = error != 0 ? strerror(error) : file_shrank;
        return false;
    }
    *other_writer = memcmp(now, ed.window.as_read, len) != 0;
    PastWrite saved{write_saved_sector, at, {now, now + len}, {now, now + len}};
    for (size_t i = 0; i < len;) {
        size_t end = i;
        while (end < len && ed.window.changed[end]) ++end;
        if (end > i && !put_at(fd, at + i, ed.window.bytes + i, end - i, reason)) return false;
        i = end + 1;
    }
    if (!sync_writes(fd, reason)) return false;
    if (read_stored(fd, at, now, len, &error) != len) {
        *reason = error != 0 ? strerror(error) : read_back_short;
        return false;
    }
    for (size_t i = 0; i < len; ++i) {
        if (ed.window.changed[i] && now[i] != ed.window.bytes[i]) {
            *reason = read_back_differs;
            return false;
        }
        if (!ed.window.changed[i] && now[i] != ed.window.as_read[i]) *other_writer = true;
        if (ed.window.changed[i]) saved.after[i] = ed.window.bytes[i];
    }
    remember_write(std::move(saved)); // for F7 once the window has nothing left to undo
    return true;
}

// Writes the typed-over bytes back where the window was loaded from; false when the file
// refused them.
static bool write_back(bool* other_writer) {
    uint64_t at = window_origin();
    const char* reason = "";
    bool written = write_typed_bytes(at, other_writer, &reason);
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
        if (!ed.keys.pasted) return;
    }
}

// Shows text on row 22 of the open prompt until a key is pressed; it stays there while the
// command goes on.
static void tell_after_save(const char* text) {
    restart_prompt();
    con_puts(text);
    acknowledge_message();
    leave_prompt();
}

bool window_has_savable_changes() {
    // Bytes typed past the end of the file are never written, so a window whose changes
    // all lie there has nothing to ask about; and a window that could not be read whole is
    // never written: its bytes are not all the file's.
    return ed.window.dirty && memchr(ed.window.changed, 1, ed.window.len) != nullptr &&
           ed.file.access_mark == ' ' && !ed.window.unread;
}

// The save question and the write; true when the window held changes, written or dropped,
// so that it is to be read from the file again.
static bool offer_save() {
    bool changed = ed.window.dirty != 0;
    if (window_has_savable_changes()) {
        begin_prompt();
        con_puts("Save patched Sector (CR=Yes/ESC=No) ? ");
        bool other_writer = false;
        if (!read_confirmation())
            end_prompt();
        else if (!write_back(&other_writer))
            tell_after_save("Error writing to File.");
        else if (other_writer)
            tell_after_save(changed_on_disk_message);
        else
            end_prompt();
    }
    ed.window.dirty = 0;
    memset(ed.window.changed, 0, sizeof ed.window.changed);
    ed.window.typed_count = 0; // undo never reaches past a saved or declined window
    return changed;
}

// The window's one replacement: the save question for the old window (written back at
// window_origin, wherever ed.window.offset stands), then the load.
static void load_sector(uint64_t offset) {
    offer_save();
    read_window(offset);
}

void move_window(uint64_t offset) {
    ed.window.offset = offset;
    load_sector(offset);
}

void save_sector_prompt() {
    // What the window shows is the file again: the bytes saved, another writer's, and
    // none of a change that was dropped.
    if (offer_save()) read_window(window_origin());
}

void prev_sector() {
    if (ed.window.offset == 0) return;
    move_window(ed.window.offset - sector_size);
}

void next_sector() {
    if (ed.window.offset + sector_size >= ed.file.size) return;
    move_window(ed.window.offset + sector_size);
}

void type_into_window(int i, uint8_t value, const TypedKey& key) {
    auto& w = ed.window;
    if (w.typed_count == undo_capacity) { // the oldest goes
        memmove(w.typed, w.typed + 1, (undo_capacity - 1) * sizeof w.typed[0]);
        --w.typed_count;
    }
    w.typed[w.typed_count++] = key;
    w.bytes[i] = value;
    w.changed[i] = 1;
    w.dirty = 1;
}

bool take_back_typed_key(TypedKey* key) {
    auto& w = ed.window;
    if (w.typed_count == 0) return false;
    *key = w.typed[--w.typed_count];
    w.bytes[key->index] = key->before;
    // A byte back at the value the file held when the window was read is no change.
    w.changed[key->index] = key->was_changed && key->before != w.as_read[key->index];
    // Nothing marked is nothing to ask about.
    w.dirty = memchr(w.changed, 1, sizeof w.changed) != nullptr;
    return true;
}

bool first_typed_past_end(int i) {
    if (i < ed.window.len || ed.window.past_end_told) return false;
    ed.window.past_end_told = 1;
    return true;
}
