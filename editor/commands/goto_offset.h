// F1: the window moved to a sector by number, or to the sector of a byte, with the
// cursor on it; a reply that names no place in the file is refused with the reason.
#pragma once

#include <cstddef>
#include <cstdint>

void goto_offset_prompt(); // F1

// Where a reply to F1 goes, in a file of size bytes: hex digits are a sector number,
// "@" and hex digits a byte offset, "@+" or "@-" and hex digits that many bytes after or
// before the cursor's byte (cursor), "@#" and decimal digits a byte offset. A reply that holds no
// number, or names a place at or past the end, is refused with the reason in refusal.
struct GotoTarget {
    bool accepted;
    bool to_byte;     // the reply named a byte: the cursor goes to it
    uint64_t offset;  // the byte's offset, or the sector's first byte
    char refusal[81]; // why not, when not accepted: a row's text
    char notice[81];  // for row 23: what a sector number was read as, when not plain
};
// rest: the reply's words after the first, which the rules drop.
GotoTarget read_goto_reply(const char* reply, uint64_t size, const char* rest = "",
                           uint64_t cursor = 0);
