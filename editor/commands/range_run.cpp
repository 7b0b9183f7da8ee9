// State: reads file, window; changes window (move_window, the save question), the file and
// its write history.

#include "range_run.h"

#include "scan_progress.h"

#include "editor_state.h"
#include "key_input.h"
#include "monotonic_clock.h"
#include "screen_draw.h"
#include "sector_window.h"
#include "text_screen.h"

#include <cstdio>
#include <cstring>
#include <utility>

bool refused_read_only() {
    if (ed.file.access_mark == ' ') return false;
    put_message(read_only_notice);
    return true;
}

void range_words(const char* what, uint64_t first, uint64_t len, char* out, size_t cap) {
    char span[48];
    span_text(first, len, span, sizeof span);
    snprintf(out, cap, "%s %llXh Bytes at %s", what, static_cast<unsigned long long>(len), span);
}

// The blocks of w, with the long work's progress between them; false when one failed or
// Esc stopped the write (*stopped).
static bool run_blocks(RangeWrite& w, const char* doing, bool* stopped) {
    *stopped = false;
    if (!begin_range_write(w)) return false;
    con_puts(doing);
    show_screen_now(); // a long write shows what it is doing
    uint64_t begun = now_ns(), shown_at = 0;
    while (w.done < w.len) {
        if (!write_range_block(w)) return false;
        if (w.done < w.len &&
            !long_work_goes_on(begun, &shown_at, doing, w.start + w.done, w.start, w.len)) {
            *stopped = true;
            return false;
        }
    }
    return true;
}

// Appends "PART A-B" for the n bytes from first to out, when there are any.
static void add_part(char* out, size_t cap, const char* part, uint64_t first, uint64_t n) {
    if (n == 0) return;
    char span[48];
    span_text(first, n, span, sizeof span);
    size_t len = strlen(out);
    snprintf(out + len, cap - len, "%s%s %s", len == 0 ? "" : ", ", part, span);
}

// Row 23 after a write that did not go through whole: which part of the range is
// written, which may be, and which is untouched.
static void tell_parts(const RangeWrite& w) {
    char text[160] = "";
    add_part(text, sizeof text, "Written", w.start, w.done);
    add_part(text, sizeof text, "unsure", w.start + w.done, w.unsure);
    uint64_t rest = w.len - w.done - w.unsure;
    add_part(text, sizeof text, w.done + w.unsure == 0 ? "Nothing written: untouched" : "untouched",
             w.start + w.done + w.unsure, rest);
    text[screen_cols] = 0;
    put_text_at(0, prompt_row + 1, text);
}

// Row 23 after an undo that left bytes of another writer alone.
static void tell_others(const RangeWrite& w) {
    if (w.others == 0) return;
    char span[48], text[160];
    span_text(w.first_other, w.last_other - w.first_other + 1, span, sizeof span);
    snprintf(text, sizeof text, "%llXh Bytes changed since by another writer left alone in %s",
             static_cast<unsigned long long>(w.others), span);
    text[screen_cols] = 0;
    put_text_at(0, prompt_row + 1, text);
}

// The write, the window read again (it shows the file as it is now), and the outcome on
// the prompt rows, which stays; true when all went in.
static bool write_and_tell(RangeWrite& w, const char* name, const char* doing,
                           const char* done_word) {
    restart_prompt();
    bool stopped = false;
    bool whole = run_blocks(w, doing, &stopped);
    move_window(ed.window.offset);
    restart_prompt();
    char text[160];
    if (whole) {
        range_words(done_word, w.start, w.len, text, sizeof text);
        snprintf(text + strlen(text), sizeof text - strlen(text), ".");
    } else if (stopped) {
        snprintf(text, sizeof text, "%s stopped.", name);
    } else {
        snprintf(text, sizeof text, "Error writing to File: %s", w.reason);
    }
    text[screen_cols] = 0;
    put_message(text);
    if (!whole) tell_parts(w);
    tell_others(w);
    leave_prompt();
    return whole;
}

bool ask_and_write_range(RangeWrite& w, WriteKind kind, const char* name, const char* doing,
                         const char* done_word, const char* notice) {
    save_sector_prompt();
    restart_prompt();
    const bool keep = can_keep_write(w.len);
    char text[160];
    range_words(name, w.start, w.len, text, sizeof text);
    con_puts(text);
    con_puts(keep ? " (CR=Yes/ESC=No) ? " : ", no Undo (CR=Yes/ESC=No) ? ");
    if (notice[0] != 0) put_text_at(0, prompt_row + 1, notice);
    if (!read_confirmation()) {
        end_prompt();
        return false;
    }
    PastWrite record{kind, w.start, {}, {}};
    w.record = keep ? &record : nullptr;
    bool whole = write_and_tell(w, name, doing, done_word);
    if (!keep && w.done + w.unsure > 0) {
        forget_past_writes();        // nothing before it can be taken back past it
    } else if (keep && w.done > 0) { // what went in, whole or not, F7 can take back
        record.before.resize(w.done);
        record.after.resize(w.done);
        remember_write(std::move(record));
    }
    return whole;
}

static const char* const write_names[] = {"Save", "Fill", "Paste"};

// The part of a past write that changed anything: false when none did.
static bool changed_span(const PastWrite& p, size_t* from, size_t* to) {
    size_t n = p.after.size(), i = 0;
    while (i < n && p.before[i] == p.after[i]) ++i;
    if (i == n) return false;
    size_t j = n;
    while (p.before[j - 1] == p.after[j - 1]) --j;
    *from = i;
    *to = j;
    return true;
}

void undo_past_write() {
    size_t from = 0, to = 0;
    while (last_past_write() != nullptr && !changed_span(*last_past_write(), &from, &to))
        drop_last_past_write(); // it wrote what the file held: nothing to take back
    if (last_past_write() == nullptr) return put_message("Nothing to undo");
    if (refused_read_only()) return;
    begin_prompt();
    save_sector_prompt(); // a window saved now is the newest write
    const PastWrite* p = last_past_write();
    if (p == nullptr || !changed_span(*p, &from, &to)) return end_prompt();
    restart_prompt();
    char what[32], text[160];
    snprintf(what, sizeof what, "Undo %s of", write_names[p->kind]);
    range_words(what, p->offset + from, to - from, text, sizeof text);
    con_puts(text);
    con_puts(" (CR=Yes/ESC=No) ? ");
    if (!read_confirmation()) return end_prompt();
    RangeWrite w{};
    w.start = p->offset + from;
    w.len = to - from;
    w.bytes = p->before.data() + from;
    w.expected = p->after.data() + from;
    snprintf(what, sizeof what, "Undone: %s of", write_names[p->kind]);
    if (write_and_tell(w, "Undo", "Undoing...", what)) drop_last_past_write();
}
