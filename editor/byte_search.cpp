// The search as the user sees it: the prompt, the typed pattern read, the long search's
// progress and its stop by Esc, the messages and where the window and the cursor go. The
// scan of the file itself is file_scan's.

#include "byte_search.h"

#include "cursor_moves.h"
#include "editor_state.h"
#include "file_io.h"
#include "file_scan.h"
#include "hex_digits.h"
#include "key_input.h"
#include "monotonic_clock.h"
#include "pane_geometry.h"
#include "search_scan.h"
#include "sector_window.h"
#include "text_screen.h"

#include <cstdio>
#include <cstring>

size_t parse_byte_list(const char* text, uint8_t* out, size_t cap) {
    size_t n = 0;
    const char* p = text;
    for (;;) {
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
        uint64_t value = 0;
        bool overflow = false;
        for (;; ++p) {
            int d = hex_digit_value(static_cast<unsigned char>(*p));
            if (d < 0) break;
            value = value * 16 + static_cast<uint64_t>(d);
            if (value > 0xFFFFFFFFu) {
                overflow = true;
                value = 0xFFFFFFFFu; // keeps the sum from growing; the piece is decided
            }
        }
        uint8_t byte = overflow   ? (negative ? 0x00 : 0xFF)
                       : negative ? static_cast<uint8_t>(0u - static_cast<uint32_t>(value))
                                  : static_cast<uint8_t>(value);
        if (n < cap) out[n++] = byte;
        while (*p != ',' && *p != 0) ++p; // the rest of the piece is ignored
        if (*p == 0) return n;
        ++p;
    }
}

size_t first_piece_without_number(const char* text, size_t* start) {
    for (const char* piece = text;;) {
        const char* end = strchr(piece, ',');
        size_t len = end != nullptr ? static_cast<size_t>(end - piece) : strlen(piece);
        const char* p = piece;
        if (*p == '+' || *p == '-') ++p;
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
        if (len > 0 && (p >= piece + len || hex_digit_value(static_cast<unsigned char>(*p)) < 0)) {
            *start = static_cast<size_t>(piece - text);
            return len;
        }
        if (end == nullptr) return 0;
        piece = end + 1;
    }
}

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

// The long search's progress: after search_quiet_ns the scan goes on in steps of
// search_step bytes, between which row 22 shows how far it has come and Esc stops it.
uint64_t search_quiet_ns = 500000000;
constexpr uint64_t search_step = 16 << 20;        // a few hundredths of a second from cache
constexpr uint64_t progress_every_ns = 250000000; // the row is rewritten four times a second
static bool search_stopped;                       // the last search_file was stopped by Esc

// Takes every key typed since the last look; true when Esc was among them. The others
// are dropped: they were typed at a search that had not ended, not at what comes next.
static bool esc_typed() {
    bool esc = false;
    while (uint16_t word = peek_key()) {
        esc = esc || (word & 0xFF) == key_esc;
        discard_key();
    }
    return esc;
}

void search_progress_text(uint64_t pos, uint64_t size, char* out, size_t cap) {
    unsigned percent =
        pos >= size
            ? 100
            : static_cast<unsigned>(static_cast<double>(pos) * 100 / static_cast<double>(size));
    snprintf(out, cap, "Searching... %06llXh %3u%%   Esc stops",
             static_cast<unsigned long long>(pos), percent);
}

static void show_search_progress(uint64_t pos) {
    char text[80];
    search_progress_text(pos, ed.file_size, text, sizeof text);
    set_cursor(0, prompt_row);
    con_puts(text);
    show_screen_now();
}

// The stretch of starts [*from, *to) that a step looks at, the first one (first) from
// start on, or below it going backward, each next one beside the last; false when the
// scan has come to the file's end (going backward, to its start).
static bool next_step(bool backward, bool first, uint64_t start, uint64_t end, uint64_t* from,
                      uint64_t* to) {
    if (backward) {
        uint64_t top = first ? start : *from;
        if (top == 0) return false;
        *to = top;
        *from = top > search_step ? top - search_step : 0;
        return true;
    }
    *from = first ? start : *to;
    if (*from >= end) return false;
    *to = end - *from > search_step ? *from + search_step : end;
    return true;
}

bool search_file(uint64_t start, uint64_t* found_at, int* error, bool backward) {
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
    for (bool first = true; next_step(backward, first, start, end, &from, &to); first = false) {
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

bool long_scan_goes_on(uint64_t begun, uint64_t* shown_at, uint64_t pos) {
    uint64_t now = now_ns();
    if (now - begun < search_quiet_ns) return true;
    if (esc_typed()) return false;
    if (*shown_at == 0 || now - *shown_at >= progress_every_ns) {
        show_search_progress(pos);
        *shown_at = now;
    }
    return true;
}

static bool outcome_told; // the last run_search ended in "Found." or "Not found."

// After a search for a typed hex list: the rest of row 22 tells the bytes searched for,
// and row 23 a word of the list that was read as 00 for want of a hex digit.
static void show_what_was_read(const char* typed) {
    constexpr int after_outcome = 12; // the outcome's text fills columns 0 to 11
    char text[screen_cols + 1];
    pattern_bytes_text(ed.pattern, ed.pattern_len, text, screen_cols - after_outcome);
    put_text_at(after_outcome, prompt_row, text);
    size_t start = 0;
    size_t len = first_piece_without_number(typed, &start);
    if (len == 0) return;
    static const char hint[] = " is not hex: text is searched from the character pane (Tab)";
    int room = screen_cols - static_cast<int>(sizeof hint - 1);
    snprintf(text, sizeof text, "%.*s%s",
             len < static_cast<size_t>(room) ? static_cast<int>(len) : room, typed + start, hint);
    put_text_at(0, prompt_row + 1, text);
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
    move_window(ed.search_found ? hit & ~static_cast<uint64_t>(sector_size - 1) : ed.sector_offset);
    end_prompt();
    // A read error goes before the outcome: a miss may hide behind it, and a window
    // that could not be read must say so.
    bool failed = read_error != 0 || ed.sector_unread;
    put_message(failed            ? read_error_message
                : search_stopped  ? "Search stopped."
                : ed.search_found ? "Found.      "
                                  : "Not found.  ");
    outcome_told = !failed && !search_stopped;
    if (ed.search_found) {
        cursor_to_byte(static_cast<int>(hit % sector_size));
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

size_t parse_text_reply(const char* reply, size_t len, uint8_t* out, bool* fold) {
    *fold = len > 1 && reply[0] == '~' && reply[1] != '~';
    size_t skip = len > 1 && reply[0] == '~' ? 1 : 0;
    memcpy(out, reply + skip, len - skip);
    return len - skip;
}

void find_prompt() {
    begin_prompt();
    if (ed.pane == 'h')
        con_puts("Enter Hex Byte Value(s) to find; separate them by commas:\n");
    else
        con_puts("Enter ASCII String to find:\n");
    if (input_cancelled()) return end_prompt();
    size_t n = read_token(ed.input_buf, sizeof ed.input_buf);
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
    if (ed.pane == 'h' && outcome_told) show_what_was_read(typed);
}
