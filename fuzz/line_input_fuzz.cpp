// Line input through the keyboard buffer: the first key of a dialog, then read_token
// into a buffer of any room or read_hex_long, from any cursor cell; or the first word
// of a raw line, as the start-up prompt splits it. The keys go
// straight into the buffer, so nothing waits; once they are used up, the backend
// without a terminal answers every wait with Esc.

#include "editor_state.h"
#include "fuzz_support.h"
#include "key_input.h"
#include "reply_rules.h"
#include "text_screen.h"

#include <memory>
#include <string>
#include <vector>

constexpr size_t line_room = 127; // characters one input line holds

// The line the keys type from the cursor cell (col, row): Enter ends it; Esc abandons
// it and leaves it empty. The echo follows the cursor, which never passes from the last
// cell of row 23 onto row 24: a character there is refused.
static std::string typed_line(const std::vector<uint16_t>& keys, int col, int row) {
    std::string line;
    for (size_t i = 0;; ++i) {
        const uint16_t k = i < keys.size() ? keys[i] : key_esc;
        if ((k & 0xFF) == 0) continue; // an extended key
        if (k == key_enter) return line;
        if (k == key_esc) return "";
        if (k == key_backspace) {
            if (line.empty()) continue;
            line.pop_back();
            if (col > 0)
                --col;
            else if (row > 0)
                col = screen_cols - 1, --row;
            continue;
        }
        if (k < 0x20 || line.size() == line_room || (row == 23 && col == screen_cols - 1)) continue;
        line += static_cast<char>(k);
        if (++col == screen_cols) {
            col = 0;
            if (row < screen_rows - 1) ++row;
        }
    }
}

// The first blank-separated word of the line, cut to cap - 1 characters.
static std::string first_word(const std::string& line, size_t cap) {
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) return "";
    size_t end = line.find(' ', start);
    std::string word = line.substr(start, end == std::string::npos ? end : end - start);
    if (word.size() > cap - 1) word.resize(cap - 1);
    return word;
}

// Keys as the terminal backend delivers them: a character, or 0 then a scan code.
static std::vector<uint16_t> keys_of(FuzzInput& in, bool enter_last) {
    std::vector<uint16_t> keys;
    while (in.size > 0 && keys.size() + 1 < key_queue_capacity) {
        uint8_t b = in.byte();
        if (b != 0)
            keys.push_back(b);
        else if (uint8_t scan = in.byte(); scan != 0)
            keys.push_back(static_cast<uint16_t>(scan << 8));
    }
    if (enter_last) keys.push_back(key_enter);
    return keys;
}

static void check_screen_state() {
    fuzz_check(ed.screen.hw_col < screen_cols && ed.screen.hw_row < screen_rows,
               "cursor on the screen");
    fuzz_check(ed.keys.count <= key_queue_capacity && ed.keys.head < key_queue_capacity,
               "keyboard buffer in its bounds");
}

static void read_word_reply(const std::vector<uint16_t>& keys, size_t cap) {
    const int col = ed.screen.hw_col, row = ed.screen.hw_row;
    std::unique_ptr<char[]> buf(new char[cap]); // exactly cap, for the sanitizer
    const size_t n = read_token(buf.get(), cap);
    const std::string want = first_word(typed_line(keys, col, row), cap);
    fuzz_check(n == want.size() && buf[n] == 0, "length of the word read");
    fuzz_check(want == buf.get(), "the word read");
}

static void read_number_reply(const std::vector<uint16_t>& keys) {
    const int col = ed.screen.hw_col, row = ed.screen.hw_row;
    const uint64_t untouched = 0xA5A5A5A5A5A5A5A5;
    uint64_t value = untouched;
    const bool found = read_hex_long(&value);
    uint64_t want = untouched;
    const std::string word = first_word(typed_line(keys, col, row), line_room + 1);
    const bool want_found = parse_hex_number(word.c_str(), &want);
    fuzz_check(found == want_found && value == want, "the number read");
}

// The start-up prompt's line as the backend hands it back, raw: its first word is split
// by the same function as a dialog's reply.
static void split_raw_line(FuzzInput& in, size_t cap) {
    std::string line;
    while (in.size > 0 && line.size() < 4 * line_room)
        if (char c = static_cast<char>(in.byte()); c != 0) line += c;
    std::unique_ptr<char[]> buf(new char[cap]);
    const size_t n = first_word(line.c_str(), buf.get(), cap);
    const std::string want = first_word(line, cap);
    fuzz_check(n == want.size() && want == buf.get(), "the first word of a raw line");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint8_t how = in.byte();
    const size_t cap = 1 + in.byte() % 128;
    if (how & 8) {
        split_raw_line(in, cap);
        return 0;
    }
    const uint8_t col = in.byte() % screen_cols, row = in.byte() % screen_rows;
    const std::vector<uint16_t> keys = keys_of(in, how & 4);

    reset_editor_state();
    set_cursor(col, row);
    for (uint16_t k : keys) ed.keys.queue[ed.keys.count++] = k;
    if (how & 1) {
        const uint16_t first = keys.empty() ? key_esc : keys[0];
        const bool cancel = (first & 0xFF) == key_enter || (first & 0xFF) == key_esc;
        fuzz_check(input_cancelled() == cancel, "whether the first key cancels");
        if (cancel) return 0;
    }
    if (how & 2)
        read_number_reply(keys);
    else
        read_word_reply(keys, cap);
    check_screen_state();
    return 0;
}
