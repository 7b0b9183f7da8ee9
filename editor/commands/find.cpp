// The search as the user sees it: the prompt, the typed pattern read, the long search's
// progress and its stop by Esc, the messages and where the window and the cursor go. The
// scan of the file itself is file_scan's.
// State: reads file, window, cursor; changes search, reply, window (move_window), cursor,
// jumps (note_jump).

#include "find.h"

#include "reply_rules.h"
#include "scan_progress.h"

#include "cursor_moves.h"
#include "editor_state.h"
#include "file_io.h"
#include "hex_digits.h"
#include "jump_history.h"
#include "key_input.h"
#include "monotonic_clock.h"
#include "pane_geometry.h"
#include "pattern_scan.h"
#include "search_run.h"
#include "sector_window.h"
#include "text_screen.h"

#include <cstdio>
#include <cstring>
#include <string>

void pattern_bytes_text(const uint8_t* pattern, size_t n, char* out, size_t width) {
    static const char label[] = "bytes";
    static const char more[] = " ...";
    constexpr size_t label_len = sizeof label - 1, more_len = sizeof more - 1;
    size_t shown = n; // every byte, when all fit
    if (label_len + 3 * n > width)
        shown = width >= label_len + more_len ? (width - label_len - more_len) / 3 : 0;
    size_t len = 0;
    if (shown == n || width >= label_len + more_len) {
        memcpy(out, label, label_len);
        len = label_len;
    }
    for (size_t i = 0; i < shown; ++i) {
        out[len++] = ' ';
        out[len++] = hex_digit_chars[pattern[i] >> 4];
        out[len++] = hex_digit_chars[pattern[i] & 15];
    }
    if (shown < n && len > 0) {
        memcpy(out + len, more, more_len);
        len += more_len;
    }
    out[len] = 0;
}

bool search_file(uint64_t start, uint64_t* found_at, int* error, bool backward, uint64_t bound) {
    ed.search.stopped = false;
    if (error != nullptr) *error = 0;
    // A file that shrank since it was opened ends the scan at its present end, not after
    // one empty read for every step up to the old one.
    uint64_t now_long = file_length(ed.file.fd);
    uint64_t end = now_long != 0 && now_long < ed.file.size ? now_long : ed.file.size;
    size_t n = ed.search.len;
    if (n == 0) return false;
    // Going backward, the occurrences start before start: they end by its n - 1th byte.
    uint64_t from = backward ? 0 : start;
    uint64_t to = backward && end > start && end - start > n - 1 ? start + n - 1 : end;
    // A bound keeps the starts below it (forward) or at or above it (backward).
    if (bound != no_search_bound && backward) from = bound;
    if (bound != no_search_bound && !backward && end > bound && end - bound > n - 1)
        to = bound + n - 1;
    if (from >= to) return false;
    SearchRun run;
    begin_search(&run, ed.file.fd, from, to,
                 SearchPattern{ed.search.pattern, n, ed.search.fold != 0}, backward);
    uint64_t begun = now_ns();
    uint64_t shown_at = 0; // when the progress was last shown, 0 before it first is
    while (search_goes_on(&run))
        if (!long_scan_goes_on(begun, &shown_at, run.reached)) {
            ed.search.stopped = true;
            return false;
        }
    if (run.found) *found_at = run.hit;
    if (error != nullptr) *error = run.found ? 0 : run.error;
    return run.found;
}

// After a search for a typed hex list: the rest of row 22 tells the bytes searched for,
// and row 23 what of the reply the list's rules read otherwise than it may look: a word
// read as 00 for want of a hex digit, a number of more than two digits, words after the
// blank that ended the list.
static void show_what_was_read(const char* typed, const char* rest) {
    constexpr int after_outcome = 12; // the outcome's text fills columns 0 to 11
    char text[screen_cols + 1];
    pattern_bytes_text(ed.search.pattern, ed.search.len, text, screen_cols - after_outcome);
    put_text_at(after_outcome, prompt_row, text);
    std::string notice = not_hex_notice(
        typed, " is not hex: text is searched from the character pane (Tab)", screen_cols);
    if (notice.empty()) notice = byte_list_notice(typed, rest, "not searched", screen_cols - 1);
    if (!notice.empty()) put_text_at(0, prompt_row + 1, notice.c_str());
}

// The search from the editing cell on, forward from the byte after it or backward from
// the byte before it; round: the rest of the file, from its first byte up to the cursor's
// (backward, from its last byte down to the cursor's), told on row 23.
static void search_from_cursor(bool backward, bool round = false) {
    begin_prompt(); // the editing cell: the search starts beside its byte
    save_sector_prompt();
    ed.search.found = 0;
    restart_prompt();
    con_puts("Searching...");
    show_screen_now(); // a long scan shows what it is doing
    uint64_t cursor = ed.window.offset + editing_place().index;
    int read_error = 0;
    uint64_t hit = 0;
    uint64_t start = backward ? cursor : cursor + 1, bound = no_search_bound;
    if (round) {
        start = backward ? ed.file.size : 0;
        bound = backward ? cursor : cursor + 1;
    }
    ed.search.found = search_file(start, &hit, &read_error, backward, bound);
    // The window is read again also after a miss: it shows the file as it is now.
    if (ed.search.found) note_jump();
    go_to_offset(ed.search.found ? hit : ed.window.offset, ed.search.found);
    // A read error goes before the outcome: a miss may hide behind it, and a window
    // that could not be read must say so.
    bool failed = read_error != 0 || ed.window.unread;
    put_message(failed              ? read_error_message
                : ed.search.stopped ? "Search stopped."
                : ed.search.found   ? "Found.      "
                                    : "Not found.  ");
    ed.search.outcome_told = !failed && !ed.search.stopped;
    if (ed.search.found) {
        ed.search.found_offset = hit; // marked until the next key
        ed.search.found_len = ed.search.len;
    }
    // After a miss, F3 (Shift-F3 after a backward one) as the very next key goes round.
    bool missed = ed.search.outcome_told && !ed.search.found;
    ed.search.round_key = missed && !round ? keys_taken() + 1 : 0;
    ed.search.round_backward = backward;
    if (round && ed.search.outcome_told)
        put_text_at(0, prompt_row + 1, backward ? "from the end" : "from the start");
}

// F3 or Shift-F3: round when the key comes right after the same search's miss.
static void search_again(bool backward) {
    bool round = ed.search.round_key != 0 && keys_taken() == ed.search.round_key &&
                 ed.search.round_backward == backward && ed.search.len > 0;
    search_from_cursor(backward, round);
}

// After a search for a phrase in quotes: the rest of row 22 tells the bytes searched for,
// as after a hex list.
static void show_phrase_bytes() {
    constexpr int after_outcome = 12; // the outcome's text fills columns 0 to 11
    char text[screen_cols + 1];
    pattern_bytes_text(ed.search.pattern, ed.search.len, text, screen_cols - after_outcome);
    put_text_at(after_outcome, prompt_row, text);
}

void unmark_found_match() {
    ed.search.found_len = 0;
}

void run_search() {
    search_again(false);
}

void run_search_backward() {
    search_again(true);
}

void find_prompt() {
    begin_prompt();
    if (ed.cursor.pane == 'h')
        con_puts("Enter Hex Byte Value(s) to find; separate them by commas:\n");
    else
        con_puts("Enter ASCII String to find:\n");
    if (input_cancelled()) return end_prompt();
    std::string line, rest; // rest: what the first-word rule drops, the words after the first
    if (!read_reply_line(&line)) return end_prompt();
    bool phrase = false;
    if (ed.cursor.pane == 'a') {
        // Read aside, so that a refused or abandoned reply leaves the last pattern as it was.
        uint8_t bytes[sizeof ed.search.pattern];
        Phrase p = parse_phrase_reply(line, bytes, sizeof bytes);
        if (p.kind == PhraseReply::refused) {
            end_prompt();
            return put_message(p.refusal);
        }
        if (p.kind == PhraseReply::phrase) {
            memcpy(ed.search.pattern, bytes, p.len);
            ed.search.len = static_cast<uint16_t>(p.len);
            ed.search.fold = p.fold;
            phrase = true;
        }
    }
    size_t n = split_first_word(line, ed.reply.word, sizeof ed.reply.word, &rest);
    if (phrase) {
        rest.clear();
    } else if (ed.cursor.pane == 'h') {
        ed.search.len = static_cast<uint16_t>(
            parse_byte_list(ed.reply.word, ed.search.pattern, sizeof ed.search.pattern));
        ed.search.fold = 0;
    } else {
        static_assert(sizeof EditorState::Reply::word <=
                      sizeof EditorState::Search::pattern); // it fits
        bool fold = false;
        ed.search.len =
            static_cast<uint16_t>(parse_text_reply(ed.reply.word, n, ed.search.pattern, &fold));
        ed.search.fold = fold;
    }
    end_prompt();
    char typed[sizeof ed.reply.word]; // the scratch text does not outlive the search
    memcpy(typed, ed.reply.word, sizeof typed);
    search_from_cursor(false);
    if (!ed.search.outcome_told) return;
    if (ed.cursor.pane == 'h') return show_what_was_read(typed, rest.c_str());
    if (phrase) return show_phrase_bytes();
    std::string notice = word_rest_notice(rest.c_str(), screen_cols - 1);
    if (!notice.empty()) put_text_at(0, prompt_row + 1, notice.c_str());
}
