// Key codes and line input over the keyboard buffer in ed.keys.queue, which the
// terminal backend fills.

#include "key_input.h"

#include "reply_rules.h"

#include "editor_state.h"
#include "hex_digits.h"
#include "terminal.h"
#include "text_screen.h"

#include <string>

constexpr size_t line_capacity = 127; // characters one input line holds

static void push_key(uint16_t word) {
    if (ed.keys.count == key_queue_capacity) return; // a full buffer drops the key, as a PC's does
    ed.keys.queue[(ed.keys.head + ed.keys.count) % key_queue_capacity] = word;
    ++ed.keys.count;
}

uint64_t keys_taken() {
    return ed.keys.taken;
}

static uint16_t pop_key() {
    ++ed.keys.taken;
    uint16_t word = ed.keys.queue[ed.keys.head];
    ed.keys.head = static_cast<uint8_t>((ed.keys.head + 1) % key_queue_capacity);
    --ed.keys.count;
    return word;
}

void wait_for_key() {
    while (ed.keys.count == 0) push_key(term_wait_key());
}

static bool pasted(uint16_t word) {
    return (word & 0xFF) != 0 && (word >> 8) == scan_pasted;
}

uint8_t read_key() {
    if (ed.keys.scan_waiting) {
        ed.keys.scan_waiting = 0;
        return ed.keys.pending_scan;
    }
    wait_for_key();
    uint16_t word = pop_key();
    ed.keys.pasted = pasted(word) ? 1 : 0;
    if ((word & 0xFF) == 0) {
        ed.keys.pending_scan = static_cast<uint8_t>(word >> 8);
        ed.keys.scan_waiting = 1;
        return 0;
    }
    return static_cast<uint8_t>(word & 0xFF);
}

uint16_t peek_key() {
    if (ed.keys.count == 0) {
        uint16_t word = term_poll_key();
        if (word != 0) push_key(word);
    }
    return ed.keys.count == 0 ? 0 : ed.keys.queue[ed.keys.head];
}

void discard_key() {
    if (ed.keys.count > 0) pop_key();
}

void discard_typeahead() {
    ed.keys.taken += ed.keys.count + 1; // and whatever the terminal still held
    ed.keys.count = 0;
    ed.keys.scan_waiting = 0;
    term_discard_input();
}

// A line ended by a pasted line end: the rest of the paste goes with it.
static void drop_rest_of_paste() {
    while (ed.keys.count > 0 && pasted(ed.keys.queue[ed.keys.head])) pop_key();
    term_drop_paste();
}

uint8_t read_command_key() {
    ed.keys.last = read_key();
    return static_cast<uint8_t>(ed.keys.last);
}

bool input_cancelled() {
    while (peek_key() == 0) wait_for_key();
    uint16_t word = peek_key();
    ed.keys.last = word & 0xFF;
    if (ed.keys.last == key_enter || ed.keys.last == key_esc) {
        discard_key();
        if (pasted(word)) drop_rest_of_paste();
        return true;
    }
    return false;
}

bool read_confirmation() {
    discard_typeahead();
    for (;;) {
        ed.keys.last = read_key();
        if (ed.keys.last == 0)
            read_key();
        else if (ed.keys.pasted)
            continue;
        else if (ed.keys.last == key_enter || ed.keys.last == key_esc)
            return ed.keys.last == key_enter;
    }
}

// Moves the cursor back one cell, to the end of the row above at a row's start.
static void cursor_back() {
    if (ed.screen.hw_col > 0)
        set_cursor(static_cast<uint8_t>(ed.screen.hw_col - 1), ed.screen.hw_row);
    else if (ed.screen.hw_row > 0)
        set_cursor(screen_cols - 1, static_cast<uint8_t>(ed.screen.hw_row - 1));
}

// Whether one more echoed character keeps the cursor off row 24, which a 24-row
// terminal does not show: a reply on row 23 ends at its last cell.
static bool echo_fits() {
    return !(ed.screen.hw_row == prompt_last_row - 1 && ed.screen.hw_col == screen_cols - 1);
}

// The cells from (col, row) up to the last cell before row 24's that an echo may fill.
static size_t echo_room(int col, int row) {
    return static_cast<size_t>((prompt_last_row - row) * screen_cols - col - 1);
}

// A line longer than its room shows its end: the echo from (col, row) on is written
// again with the last characters that fit, the rest of the room blank, the cursor
// behind the last one.
static void show_line_end(const std::string& line, int col, int row) {
    size_t room = echo_room(col, row);
    size_t from = line.size() > room ? line.size() - room : 0;
    set_cursor(static_cast<uint8_t>(col), static_cast<uint8_t>(row));
    for (size_t i = from; i < line.size(); ++i) con_putc(static_cast<uint8_t>(line[i]));
    uint8_t end_col = ed.screen.hw_col, end_row = ed.screen.hw_row;
    for (int cell = end_row * screen_cols + end_col;
         cell < (prompt_last_row - 1) * screen_cols + screen_cols - 1; ++cell)
        *video_cell(cell % screen_cols, cell / screen_cols) = ' ';
    set_cursor(end_col, end_row);
}

// How a line is read: the most characters it holds, whether its echo scrolls along
// its rows when it outgrows them (else a character that would leave them is refused),
// and, after the read, whether characters were typed past what it holds.
struct LineRules {
    size_t capacity;
    bool scrolls;
    bool overflowed;
};

// Reads one line with echo at the cursor into line; Backspace takes back the last
// character, Enter ends the line. Returns false when Esc abandons it.
static bool read_line(std::string& line, LineRules& rules) {
    line.clear();
    rules.overflowed = false;
    const int col = ed.screen.hw_col, row = ed.screen.hw_row;
    for (;;) {
        uint8_t k = read_key();
        if (k == 0) {
            read_key(); // an extended key means nothing to a line
            continue;
        }
        if (k == key_enter) {
            if (ed.keys.pasted) drop_rest_of_paste();
            break;
        }
        if (k == key_esc) {
            line.clear();
            con_putc('\n');
            return false;
        }
        if (k == key_backspace) {
            if (!line.empty()) {
                line.pop_back();
                if (rules.scrolls && line.size() >= echo_room(col, row)) {
                    show_line_end(line, col, row);
                } else {
                    cursor_back();
                    *video_cell(ed.screen.hw_col, ed.screen.hw_row) = ' ';
                }
            }
            continue;
        }
        if (k < 0x20) continue;
        if (line.size() == rules.capacity) {
            rules.overflowed = true;
            continue;
        }
        if (!rules.scrolls && !echo_fits()) continue;
        line += static_cast<char>(k);
        if (rules.scrolls && line.size() > echo_room(col, row))
            show_line_end(line, col, row);
        else
            con_putc(k);
    }
    con_putc('\n');
    return true;
}

size_t first_word(const char* line, char* buf, size_t cap) {
    const char* p = line;
    while (*p == ' ') ++p;
    size_t n = 0;
    while (p[n] != 0 && p[n] != ' ' && n + 1 < cap) {
        buf[n] = p[n];
        ++n;
    }
    buf[n] = 0;
    return n;
}

bool read_reply_line(std::string* line) {
    LineRules rules{line_capacity, false, false};
    if (!read_line(*line, rules)) return false;
    return line->find_first_not_of(' ') != std::string::npos;
}

size_t split_first_word(const std::string& line, char* buf, size_t cap, std::string* rest) {
    if (rest != nullptr) rest->clear();
    size_t n = first_word(line.c_str(), buf, cap);
    if (rest != nullptr && n > 0) {
        size_t after = line.find(' ', line.find_first_not_of(' ')); // the word's end
        size_t from = after == std::string::npos ? after : line.find_first_not_of(' ', after);
        if (from != std::string::npos) *rest = line.substr(from);
        while (!rest->empty() && rest->back() == ' ') rest->pop_back();
    }
    return n;
}

size_t read_token(char* buf, size_t cap, std::string* rest) {
    std::string line;
    buf[0] = 0;
    if (rest != nullptr) rest->clear();
    if (!read_reply_line(&line)) return 0;
    return split_first_word(line, buf, cap, rest);
}

size_t read_name(char* buf, size_t cap, bool* too_long) {
    std::string line;
    LineRules rules{cap - 1, true, false};
    buf[0] = 0;
    *too_long = false;
    if (!read_line(line, rules)) return 0;
    *too_long = rules.overflowed;
    return rules.overflowed ? 0 : first_word(line.c_str(), buf, cap);
}

bool read_hex_long(uint64_t* value) {
    char word[line_capacity + 1];
    if (read_token(word, sizeof word) == 0) return false;
    return parse_hex_number(word, value);
}

void hold_ending_signals(bool on) {
    term_hold_ending_signals(on);
}

int held_ending_signal() {
    return term_held_signal();
}

void end_by_signal(int sig, const std::string& account) {
    term_end_by_signal(sig, account.c_str());
}
