// The fill: the list is read by the rules of the search's hex list, repeated over the
// range from its first byte, and written after one question through the range write.
// State: reads mark (marked_range); changes reply, mark (drop_mark), window and the file
// (the range write).

#include "fill.h"

#include "mark.h"
#include "range_run.h"
#include "range_write.h"

#include "editor_state.h"
#include "key_input.h"
#include "reply_rules.h"
#include "text_screen.h"

#include <string>

// What the list's rules read that the reply may not have meant, for row 23 below the
// question: a word with no hex digit (read as 00), a number of more than two digits (of
// which one byte counts), the words after the blank that ended the list.
std::string fill_list_notice(const char* typed, const char* rest) {
    std::string notice = not_hex_notice(typed, " is not hex: read as 00", screen_cols - 1);
    return notice.empty() ? byte_list_notice(typed, rest, "not used", screen_cols - 1) : notice;
}

void fill_prompt() {
    RangeWrite w{};
    if (!range_for_command(&w.start, &w.len) || refused_read_only()) return;
    begin_prompt();
    con_puts("Enter Hex Byte Value(s) to fill with; separate them by commas:\n");
    std::string rest; // the words after the first, which the list's rules drop
    if (input_cancelled() || read_token(ed.reply.word, sizeof ed.reply.word, &rest) == 0)
        return end_prompt();
    uint8_t list[max_pattern_len];
    size_t n = parse_byte_list(ed.reply.word, list, sizeof list);
    if (n == 0) return end_prompt();
    w.pattern = list;
    w.pattern_len = n;
    std::string notice = fill_list_notice(ed.reply.word, rest.c_str());
    if (ask_and_write_range(w, write_fill, "Fill", "Filling...", "Filled", notice.c_str()))
        drop_mark();
}
