// The commands that step outside plain editing: go to a sector (F1), switch to
// another file (F5) and a command interpreter (F6).
#pragma once

#include <cstddef>
#include <cstdint>

void goto_offset_prompt(); // F1
void load_file_prompt();   // F5
void dos_shell();          // F6

// Where a reply to F1 goes, in a file of size bytes: hex digits are a sector number,
// "@" and hex digits a byte offset. A reply that holds no number, or names a place at or
// past the end, is refused with the reason in refusal.
struct GotoTarget {
    bool accepted;
    bool to_byte;     // the reply named a byte: the cursor goes to it
    uint64_t offset;  // the byte's offset, or the sector's first byte
    char refusal[81]; // why not, when not accepted: a row's text
};
GotoTarget read_goto_reply(const char* reply, uint64_t size);
