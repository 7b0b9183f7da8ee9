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
#include <string>
#include <utility>
#include <vector>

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
        if (w.done < w.len && held_ending_signal() != 0) { // stops as at Esc, then tells it
            *stopped = true;
            return false;
        }
        if (w.done < w.len &&
            !long_work_goes_on(begun, &shown_at, doing, w.start + w.done, w.start, w.len)) {
            *stopped = true;
            return false;
        }
    }
    return true;
}

// "PART A-B" for the n bytes from first, when there are any, after the parts before it.
static void add_part(std::vector<std::string>& parts, const char* part, uint64_t first,
                     uint64_t n) {
    if (n == 0) return;
    char span[48];
    span_text(first, n, span, sizeof span);
    if (!parts.empty()) parts.back() += ",";
    parts.push_back(std::string(part) + " " + span);
}

// After a write that did not go through whole: which part of the range is written, which
// may be, and which is untouched.
static std::vector<std::string> range_parts(const RangeWrite& w) {
    std::vector<std::string> parts;
    add_part(parts, "Written", w.start, w.done);
    add_part(parts, "unsure", w.start + w.done, w.unsure);
    uint64_t rest = w.len - w.done - w.unsure;
    add_part(parts, w.done + w.unsure == 0 ? "Nothing written: untouched" : "untouched",
             w.start + w.done + w.unsure, rest);
    return parts;
}

static std::string joined(const std::vector<std::string>& pieces) {
    std::string text;
    for (const std::string& piece : pieces) text += (text.empty() ? "" : " ") + piece;
    return text;
}

// The outcome on row 22, the parts on row 23; parts too long for one row follow the outcome
// from row 22 on, each whole, down to row 24 when two rows cannot hold them.
static void tell_outcome(const std::string& outcome, const std::vector<std::string>& parts) {
    std::string row23 = joined(parts);
    if (row23.size() <= static_cast<size_t>(screen_cols)) {
        put_message_rows(outcome.c_str());
        put_text_at(0, prompt_row + 1, row23.c_str());
        return;
    }
    std::vector<std::string> pieces = {outcome + "."};
    pieces.insert(pieces.end(), parts.begin(), parts.end());
    std::vector<std::string> rows = rows_of_pieces(pieces);
    if (rows.size() > 2) { // fewer rows, if the words go where the pieces cannot
        std::vector<std::string> by_words = rows_of_pieces(words_of(joined(pieces)));
        if (by_words.size() < rows.size()) rows = by_words;
    }
    put_message_lines(rows);
}

// Below the outcome, after an undo that left bytes of another writer alone; empty when
// there were none.
static std::string others_text(const RangeWrite& w) {
    if (w.others == 0) return "";
    char span[48], text[160];
    span_text(w.first_other, w.last_other - w.first_other + 1, span, sizeof span);
    snprintf(text, sizeof text, "%llXh Bytes changed since by another writer left alone in %s",
             static_cast<unsigned long long>(w.others), span);
    return text;
}

// The outcome as standard error tells it when a signal came during the write: the prompt
// rows' texts, a line each.
static std::string signal_account(const char* outcome, const RangeWrite& w, bool whole) {
    std::string account = std::string("quillmor: ") + outcome + "\n";
    if (!whole) account += "quillmor: " + joined(range_parts(w)) + "\n";
    std::string others = others_text(w);
    if (!others.empty()) account += "quillmor: " + others + "\n";
    return account;
}

// The write, the window read again (it shows the file as it is now), and the outcome on
// the prompt rows, which stays; true when all went in.
// An operation stopped names itself as its outcome does ("Stopped: Not 400h Bytes at ..."),
// since "Not stopped." would say the opposite; the others keep "Fill stopped.".
static bool write_and_tell(RangeWrite& w, const char* name, const char* doing,
                           const char* done_word, bool operation = false) {
    restart_prompt();
    bool stopped = false;
    hold_ending_signals(true);
    bool whole = run_blocks(w, doing, &stopped);
    move_window(ed.window.offset);
    restart_prompt();
    char text[160];
    if (whole) {
        range_words(done_word, w.start, w.len, text, sizeof text);
        snprintf(text + strlen(text), sizeof text - strlen(text), ".");
    } else if (stopped && operation) {
        range_words((std::string("Stopped: ") + name).c_str(), w.start, w.len, text, sizeof text);
        snprintf(text + strlen(text), sizeof text - strlen(text), ".");
    } else if (stopped) {
        snprintf(text, sizeof text, "%s stopped.", name);
    } else {
        snprintf(text, sizeof text, "Error writing to File: %s", w.reason);
    }
    if (whole)
        put_message_rows(text);
    else
        tell_outcome(text, range_parts(w));
    std::string others = others_text(w);
    if (!others.empty()) put_text_at(0, prompt_row + 1, others.c_str());
    leave_prompt();
    if (int sig = held_ending_signal()) end_by_signal(sig, signal_account(text, w, whole));
    hold_ending_signals(false);
    return whole;
}

bool ask_and_write_range(RangeWrite& w, WriteKind kind, const char* name, const char* doing,
                         const char* done_word, const char* notice, const char* detail) {
    save_sector_prompt();
    restart_prompt();
    const bool keep = can_keep_write(w.len);
    char text[160];
    range_words(name, w.start, w.len, text, sizeof text);
    con_puts(text);
    con_puts(detail);
    con_puts(keep ? " (CR=Yes/ESC=No) ? " : ", no Undo (CR=Yes/ESC=No) ? ");
    if (notice[0] != 0) put_text_at(0, prompt_row + 1, notice);
    if (!read_confirmation()) {
        end_prompt();
        return false;
    }
    PastWrite record{kind, w.start, {}, {}, kind == write_operation ? name : nullptr};
    w.record = keep ? &record : nullptr;
    bool whole = write_and_tell(w, name, doing, done_word, kind == write_operation);
    if (!keep && w.done + w.unsure > 0) {
        forget_past_writes();        // nothing before it can be taken back past it
    } else if (keep && w.done > 0) { // what went in, whole or not, F7 can take back
        record.before.resize(w.done);
        record.after.resize(w.done);
        remember_write(std::move(record));
    }
    return whole;
}

static const char* const write_names[] = {"Save", "Fill", "Paste", "Operation"};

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
    const char* undone = p->name != nullptr ? p->name : write_names[p->kind];
    snprintf(what, sizeof what, "Undo %s of", undone);
    range_words(what, p->offset + from, to - from, text, sizeof text);
    con_puts(text);
    con_puts(" (CR=Yes/ESC=No) ? ");
    if (!read_confirmation()) return end_prompt();
    RangeWrite w{};
    w.start = p->offset + from;
    w.len = to - from;
    w.bytes = p->before.data() + from;
    w.expected = p->after.data() + from;
    snprintf(what, sizeof what, "Undone: %s of", undone);
    if (write_and_tell(w, "Undo", "Undoing...", what)) drop_last_past_write();
}
