// F1's question and its reply read into a place of the file.
// State: reads file; changes window (move_window), cursor.

#include "goto_offset.h"

#include "cursor_moves.h"
#include "editor_state.h"
#include "key_input.h"
#include "reply_rules.h"
#include "sector_window.h"
#include "text_screen.h"

#include <cstdio>
#include <string>

GotoTarget read_goto_reply(const char* reply, uint64_t size, const char* rest) {
    GotoTarget t{};
    t.to_byte = reply[0] == '@';
    uint64_t v = 0;
    if (!parse_hex_number(reply + (t.to_byte ? 1 : 0), &v)) {
        snprintf(t.refusal, sizeof t.refusal, "Not a hex number: %s", reply);
        return t;
    }
    auto shown = [](uint64_t n) { return static_cast<unsigned long long>(n); };
    if (t.to_byte) {
        t.accepted = v < size;
        t.offset = v;
        if (!t.accepted)
            snprintf(t.refusal, sizeof t.refusal, "Offset %llXh is past the end (size %llXh)",
                     shown(v), shown(size));
        return t;
    }
    snprintf(t.notice, sizeof t.notice, "%s", sector_reply_notice(reply, rest, v).c_str());
    // The offset is v x 256 in full: a number past the file is refused, never wrapped
    // round to some other sector.
    t.accepted = v <= (UINT64_MAX >> 8) && (v << 8) < size;
    t.offset = v << 8;
    if (!t.accepted && size == 0)
        snprintf(t.refusal, sizeof t.refusal, "Sector %llXh is past the end (the file is empty)",
                 shown(v));
    else if (!t.accepted)
        snprintf(t.refusal, sizeof t.refusal, "Sector %llXh is past the end (last sector %llXh)",
                 shown(v), shown((size - 1) >> 8));
    return t;
}

void goto_offset_prompt() {
    begin_prompt();
    con_puts("Enter Offset/100H: ");
    char reply[128];
    std::string rest;
    if (input_cancelled() || read_token(reply, sizeof reply, &rest) == 0) return end_prompt();
    GotoTarget t = read_goto_reply(reply, ed.file.size, rest.c_str());
    if (!t.accepted) {
        end_prompt();
        put_message(t.refusal);
    } else {
        go_to_offset(t.offset, t.to_byte);
    }
    if (t.notice[0] != 0) put_text_at(0, prompt_row + 1, t.notice);
}
