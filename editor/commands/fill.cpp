// The fill: the list is read by the rules of the search's hex list, repeated over the
// range from its first byte, and written after one question through the range write.

#include "fill.h"

#include "mark.h"
#include "range_run.h"

#include "editor_state.h"
#include "key_input.h"
#include "reply_rules.h"
#include "text_screen.h"

void fill_prompt() {
    RangeWrite w{};
    if (!range_for_command(&w.start, &w.len) || refused_read_only()) return;
    begin_prompt();
    con_puts("Enter Hex Byte Value(s) to fill with; separate them by commas:\n");
    if (input_cancelled() || read_token(ed.input_buf, sizeof ed.input_buf) == 0)
        return end_prompt();
    uint8_t list[max_pattern_len];
    size_t n = parse_byte_list(ed.input_buf, list, sizeof list);
    if (n == 0) return end_prompt();
    w.pattern = list;
    w.pattern_len = n;
    if (ask_and_write_range(w, write_fill, "Fill", "Filling...", "Filled")) ed.mark_set = 0;
}
