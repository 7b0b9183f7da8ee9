// The search as the user sees it: the prompt, the typed pattern read, the long search's
// progress and its stop by Esc, the messages and where the window and the cursor go. The
// scan of the file itself is file_scan's.

#include "find.h"

#include "reply_rules.h"
#include "scan_progress.h"

#include "cursor_moves.h"
#include "editor_state.h"
#include "file_io.h"
#include "hex_digits.h"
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

static bool search_stopped; // the last search_file was stopped by Esc

bool search_file(uint64_t start, uint64_t* found_at, int* error, bool backward) {
    search_stopped = false;
    if (error != nullptr) *error = 0;
    // A file that shrank since it was opened ends the scan at its present end, not after
    // one empty read for every step up to the old one.
    uint64_t now_long = file_length(ed.cur_file);
    uint64_t end = now_long != 0 && now_long < ed.file_size ? now_long : ed.file_size;
    size_t n = ed.pattern_len;
    if (n == 0) return false;
    // Going backward, the occurrences start before start: they end by its n - 1th byte.
    uint64_t from = backward ? 0 : start;
    uint64_t to = backward && end > start && end - start > n - 1 ? start + n - 1 : end;
    SearchRun run;
    begin_search(&run, ed.cur_file, from, to, SearchPattern{ed.pattern, n, ed.pattern_fold != 0},
                 backward);
    uint64_t begun = now_ns();
    uint64_t shown_at = 0; // when the progress was last shown, 0 before it first is
    while (search_goes_on(&run))
        if (!long_scan_goes_on(begun, &shown_at, run.reached)) {
            search_stopped = true;
            return false;
        }
    if (run.found) *found_at = run.hit;
    if (error != nullptr) *error = run.found ? 0 : run.error;
    return run.found;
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

// The search from the editing cell on, forward from the byte after it or backward from
// the byte before it.
static void search_from_cursor(bool backward) {
    begin_prompt(); // the editing cell: the search starts beside its byte
    save_sector_prompt();
    ed.search_found = 0;
    restart_prompt();
    con_puts("Searching...");
    show_screen_now(); // a long scan shows what it is doing
    uint64_t cursor = ed.sector_offset + editing_place().index;
    int read_error = 0;
    uint64_t hit = 0;
    ed.search_found = search_file(backward ? cursor : cursor + 1, &hit, &read_error, backward);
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
}

void run_search() {
    search_from_cursor(false);
}

void run_search_backward() {
    search_from_cursor(true);
}

void find_prompt() {
    begin_prompt();
    if (ed.pane == 'h')
        con_puts("Enter Hex Byte Value(s) to find; separate them by commas:\n");
    else
        con_puts("Enter ASCII String to find:\n");
    if (input_cancelled()) return end_prompt();
    std::string rest; // what the list's rules drop: the words after the first
    size_t n = read_token(ed.input_buf, sizeof ed.input_buf, &rest);
    if (n == 0) return end_prompt();
    if (ed.pane == 'h') {
        ed.pattern_len =
            static_cast<uint16_t>(parse_byte_list(ed.input_buf, ed.pattern, sizeof ed.pattern));
        ed.pattern_fold = 0;
    } else {
        // Read aside, so that an abandoned reply leaves the last pattern as it was.
        static_assert(sizeof EditorState::input_buf <= sizeof EditorState::pattern); // it fits
        bool fold = false;
        ed.pattern_len =
            static_cast<uint16_t>(parse_text_reply(ed.input_buf, n, ed.pattern, &fold));
        ed.pattern_fold = fold;
    }
    end_prompt();
    char typed[sizeof ed.input_buf]; // the scratch text does not outlive the search
    memcpy(typed, ed.input_buf, sizeof typed);
    run_search();
    if (ed.pane == 'h' && outcome_told) show_what_was_read(typed, rest.c_str());
}
