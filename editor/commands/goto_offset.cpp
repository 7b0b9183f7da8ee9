// F1's question and its reply read into a place of the file.
// State: reads file, window, cursor (the byte @+ and @- count from); changes window
// (move_window), cursor, jumps (note_jump).

#include "goto_offset.h"

#include "cursor_moves.h"
#include "editor_state.h"
#include "jump_history.h"
#include "key_input.h"
#include "pane_geometry.h"
#include "reply_rules.h"
#include "sector_window.h"
#include "text_screen.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

// The cast gives %llXh exactly the type it expects, since uint64_t may be unsigned long on some
// platforms.
static unsigned long long shown(uint64_t n) {
    return static_cast<unsigned long long>(n);
}

// The byte a reply "@+N", "@-N" (hex, from the cursor's byte) or "@#N" (decimal) names.
static GotoTarget read_said_offset(const char* reply, uint64_t size, uint64_t cursor) {
    GotoTarget t{};
    t.to_byte = true;
    const char kind = reply[1];
    const char* number = reply + 2;
    uint64_t v = 0;
    bool overflow = false;
    // The digits are read up to the first character that is not one, so "@#12x" gives 12, and no
    // digit at all leaves stop at number. Too large a number leaves v at 0, so only overflow tells
    // it from a typed 0.
    if (kind == '#') {
        const char* end = number + strlen(number);
        auto [stop, error] = std::from_chars(number, end, v);
        if (stop == number) {
            snprintf(t.refusal, sizeof t.refusal, "Not a decimal number: %s", reply);
            return t;
        }
        overflow = error == std::errc::result_out_of_range;
    } else if (*number == '+' || *number == '-' || !parse_hex_number(number, &v)) {
        snprintf(t.refusal, sizeof t.refusal, "Not a hex number: %s", reply);
        return t;
    }
    // Checked before the subtraction, which would wrap round to a huge offset. With the cursor at
    // 10h, "@-10" gives offset 0 and "@-11" is refused.
    if (kind == '-' && v > cursor) {
        snprintf(t.refusal, sizeof t.refusal, "Offset %llXh - %llXh is before the start",
                 shown(cursor), shown(v));
        return t;
    }
    // The sum could wrap round to a small offset that passes the size check below, so it is
    // refused before it is formed.
    if (kind == '+' && v > UINT64_MAX - cursor) {
        snprintf(t.refusal, sizeof t.refusal, "Offset %llXh + %llXh is past the end (size %llXh)",
                 shown(cursor), shown(v), shown(size));
        return t;
    }
    // An overflowed decimal becomes UINT64_MAX, which is below no size, so the next line refuses
    // it.
    t.offset = kind == '#' ? (overflow ? UINT64_MAX : v) : kind == '+' ? cursor + v : cursor - v;
    t.accepted = t.offset < size;
    if (!t.accepted)
        snprintf(t.refusal, sizeof t.refusal, "Offset %llXh is past the end (size %llXh)",
                 shown(t.offset), shown(size));
    return t;
}

// Signed and decimal replies branch off first; what is left is "@" with a byte offset or a bare
// sector number. Only the signed forms use cursor, and only a sector number uses rest.
GotoTarget read_goto_reply(const char* reply, uint64_t size, const char* rest, uint64_t cursor) {
    if (reply[0] == '@' && (reply[1] == '+' || reply[1] == '-' || reply[1] == '#'))
        return read_said_offset(reply, size, cursor);
    GotoTarget t{};
    t.to_byte = reply[0] == '@';
    uint64_t v = 0;
    if (!parse_hex_number(reply + (t.to_byte ? 1 : 0), &v)) {
        snprintf(t.refusal, sizeof t.refusal, "Not a hex number: %s", reply);
        return t;
    }
    if (t.to_byte) {
        t.accepted = v < size;
        t.offset = v;
        if (!t.accepted)
            snprintf(t.refusal, sizeof t.refusal, "Offset %llXh is past the end (size %llXh)",
                     shown(v), shown(size));
        return t;
    }
    // Written before the range check, so a refused sector number carries its notice too.
    snprintf(t.notice, sizeof t.notice, "%s", sector_reply_notice(reply, rest, v).c_str());
    // The offset is v x 256 in full: a number past the file is refused, never wrapped
    // round to some other sector.
    t.accepted = v <= (UINT64_MAX >> 8) && (v << 8) < size;
    // This shift may lose high bits, but only for a number already refused above. In a file of
    // 250h bytes, sector 2 gives 200h and is accepted; sector 3 gives 300h and is refused with
    // last sector 24Fh >> 8 = 2.
    t.offset = v << 8;
    // An empty file has its own text because size - 1 would wrap round in the one below.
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
    uint64_t cursor = ed.window.offset + static_cast<uint64_t>(editing_place().index);
    GotoTarget t = read_goto_reply(reply, ed.file.size, rest.c_str(), cursor);
    if (!t.accepted) {
        end_prompt();
        put_message(t.refusal);
    } else {
        // Noted before the move, while the cursor is still at the place to come back to.
        note_jump();
        go_to_offset(t.offset, t.to_byte);
    }
    if (t.notice[0] != 0) put_text_at(0, prompt_row + 1, t.notice);
}
