// The search as the user sees it: the prompt, the typed pattern read, the long search's
// progress and its stop by Esc, the messages and where the window and the cursor go. The
// scan of the file itself is file_scan's.

#include "find.h"

#include "reply_rules.h"
#include "scan_progress.h"

#include "cursor_moves.h"
#include "editor_state.h"
#include "exact_scan.h"
#include "file_io.h"
#include "hex_digits.h"
#include "key_input.h"
#include "monotonic_clock.h"
#include "pane_geometry.h"
#include "pattern_scan.h"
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

// After search_quiet_ns a long search goes on in steps of search_step bytes, between which
// row 22 shows how far it has come and Esc stops it.
constexpr uint64_t search_step = 16 << 20; // a few hundredths of a second from cache
static bool search_stopped;                // the last search_file was stopped by Esc

// The stretch of starts [*from, *to) that a step looks at, the first one (first) from
// start on, or below it going backward, each next one beside the last; false when the
// scan has come to the end of the starts it may look at: going forward end (no start at
// or past it), going backward floor (none below it).
static bool next_step(bool backward, bool first, uint64_t start, uint64_t end, uint64_t floor,
                      uint64_t* from, uint64_t* to) {
    if (backward) {
        uint64_t top = first ? start : *from;
        if (top <= floor) return false;
        *to = top;
        *from = top - floor > search_step ? top - search_step : floor;
        return true;
    }
    *from = first ? start : *to;
    if (*from >= end) return false;
    *to = end - *from > search_step ? *from + search_step : end;
    return true;
}

bool search_file(uint64_t start, uint64_t* found_at, int* error, bool backward, uint64_t bound) {
    search_stopped = false;
    if (error != nullptr) *error = 0;
    // A file that shrank since it was opened ends the scan at its present end, not after
    // one empty read for every step up to the old one.
    uint64_t now_long = file_length(ed.cur_file);
    uint64_t end = now_long != 0 && now_long < ed.file_size ? now_long : ed.file_size;
    size_t n = ed.pattern_len;
    if (n == 0) return false;
    SearchPattern pattern{ed.pattern, n, ed.pattern_fold != 0};
    uint64_t begun = now_ns();
    uint64_t shown_at = 0; // when the progress was last shown, 0 before it first is
    uint64_t from = 0, to = 0;
    uint64_t stop = !backward && bound < end ? bound : end; // no start at or past it
    uint64_t floor = backward && bound != no_search_bound ? bound : 0;
    for (bool first = true; next_step(backward, first, start, stop, floor, &from, &to);
         first = false) {
        // The step's occurrences start in [from, to): it reads n - 1 bytes more.
        uint64_t last = end > to && end - to > n - 1 ? to + n - 1 : end;
        int failure = 0;
        if (find_pattern_in_file(ed.cur_file, from, last, pattern, backward, found_at, &failure))
            return true;
        if (failure != 0) {
            if (error != nullptr) *error = failure;
            return false;
        }
        if (!long_scan_goes_on(begun, &shown_at, backward ? from : to)) {
            search_stopped = true;
            return false;
        }
    }
    return false;
}

static bool outcome_told; // the last run_search ended in "Found." or "Not found."

// After a search for a typed hex list: the rest of row 22 tells the bytes searched for,
// and row 23 what of the reply the list's rules read otherwise than it may look: a word
// read as 00 for want of a hex digit, a number of more than two digits, words after the
// blank that ended the list.
static void show_what_was_read(const char* typed, const char* rest) {
    constexpr int after_outcome = 12; // the outcome's text fills columns 0 to 11
    char text[screen_cols + 1];
    pattern_bytes_text(ed.pattern, ed.pattern_len, text, screen_cols - after_outcome);
    put_text_at(after_outcome, prompt_row, text);
    std::string notice = not_hex_notice(
        typed, " is not hex: text is searched from the character pane (Tab)", screen_cols);
    if (notice.empty()) notice = byte_list_notice(typed, rest, "not searched", screen_cols - 1);
    if (!notice.empty()) put_text_at(0, prompt_row + 1, notice.c_str());
}

// The last search that answered "Not found.": which way it went, and the count of keys
// taken when it did (none: no_miss). F3 or Shift-F3 the same way as the very next key
// goes round.
constexpr uint64_t no_miss = UINT64_MAX;
static uint64_t missed_at = no_miss;
static bool missed_backward;

// The search from the editing cell on, forward from the byte after it or backward from
// the byte before it; round: the rest of the file, from its first byte up to the cursor's
// (backward, from its last byte down to the cursor's), told on row 23.
static void search_from_cursor(bool backward, bool round = false) {
    begin_prompt(); // the editing cell: the search starts beside its byte
    save_sector_prompt();
    ed.search_found = 0;
    restart_prompt();
    con_puts("Searching...");
    show_screen_now(); // a long scan shows what it is doing
    uint64_t cursor = ed.sector_offset + editing_place().index;
    int read_error = 0;
    uint64_t hit = 0;
    uint64_t start = backward ? cursor : cursor + 1, bound = no_search_bound;
    if (round) {
        start = backward ? ed.file_size : 0;
        bound = backward ? cursor : cursor + 1;
    }
    ed.search_found = search_file(start, &hit, &read_error, backward, bound);
    // The window is read again also after a miss: it shows the file as it is now.
    go_to_offset(ed.search_found ? hit : ed.sector_offset, ed.search_found);
    // A read error goes before the outcome: a miss may hide behind it, and a window
    // that could not be read must say so.
    bool failed = read_error != 0 || ed.sector_unread;
    put_message(failed            ? read_error_message
                : search_stopped  ? "Search stopped."
                : ed.search_found ? "Found.      "
                                  : "Not found.  ");
    outcome_told = !failed && !search_stopped;
    if (ed.search_found) {
        ed.found_offset = hit; // marked until the next key
        ed.found_len = ed.pattern_len;
    }
    bool missed = outcome_told && !ed.search_found;
    missed_at = missed && !round ? keys_taken() : no_miss;
    missed_backward = backward;
    if (round && outcome_told)
        put_text_at(0, prompt_row + 1, backward ? "from the end" : "from the start");
}

// F3 or Shift-F3: round when the key comes right after the same search's miss.
static void search_again(bool backward) {
    bool round = missed_at != no_miss && keys_taken() == missed_at + 1 &&
                 missed_backward == backward && ed.pattern_len > 0;
    search_from_cursor(backward, round);
}

void run_search() {
    search_again(false);
}

void run_search_backward() {
    search_again(true);
}

// After a search for a phrase in quotes: the rest of row 22 tells the bytes searched for,
// as after a hex list.
static void show_phrase_bytes() {
    constexpr int after_outcome = 12; // the outcome's text fills columns 0 to 11
    char text[screen_cols + 1];
    pattern_bytes_text(ed.pattern, ed.pattern_len, text, screen_cols - after_outcome);
    put_text_at(after_outcome, prompt_row, text);
}

void find_prompt() {
    begin_prompt();
    if (ed.pane == 'h')
        con_puts("Enter Hex Byte Value(s) to find; separate them by commas:\n");
    else
        con_puts("Enter ASCII String to find:\n");
    if (input_cancelled()) return end_prompt();
    std::string line, rest; // rest: what the first-word rule drops, the words after the first
    if (!read_reply_line(&line)) return end_prompt();
    bool phrase = false;
    if (ed.pane == 'a') {
        // Read aside, so that a refused or abandoned reply leaves the last pattern as it was.
        uint8_t bytes[sizeof ed.pattern];
        Phrase p = parse_phrase_reply(line, bytes, sizeof bytes);
        if (p.kind == PhraseReply::refused) {
            end_prompt();
            return put_message(p.refusal);
        }
        if (p.kind == PhraseReply::phrase) {
            memcpy(ed.pattern, bytes, p.len);
            ed.pattern_len = static_cast<uint16_t>(p.len);
            ed.pattern_fold = p.fold;
            phrase = true;
        }
    }
    size_t n = split_first_word(line, ed.input_buf, sizeof ed.input_buf, &rest);
    if (phrase) {
        rest.clear();
    } else if (ed.pane == 'h') {
        ed.pattern_len =
            static_cast<uint16_t>(parse_byte_list(ed.input_buf, ed.pattern, sizeof ed.pattern));
        ed.pattern_fold = 0;
    } else {
        static_assert(sizeof EditorState::input_buf <= sizeof EditorState::pattern); // it fits
        bool fold = false;
        ed.pattern_len =
            static_cast<uint16_t>(parse_text_reply(ed.input_buf, n, ed.pattern, &fold));
        ed.pattern_fold = fold;
    }
    end_prompt();
    char typed[sizeof ed.input_buf]; // the scratch text does not outlive the search
    memcpy(typed, ed.input_buf, sizeof typed);
    search_from_cursor(false);
    if (!outcome_told) return;
    if (ed.pane == 'h') return show_what_was_read(typed, rest.c_str());
    if (phrase) return show_phrase_bytes();
    std::string notice = word_rest_notice(rest.c_str(), screen_cols - 1);
    if (!notice.empty()) put_text_at(0, prompt_row + 1, notice.c_str());
}
