// The session's writes to the edited file, newest last, as F7 takes them back one by one
// once the window has nothing of its own left to undo: a saved window, a fill, a paste,
// an operation over a range.
// Each keeps the bytes the file held before it and the bytes it wrote, while the editor
// runs and the file stays open; a write whose range is too long to keep ends the history,
// for nothing before it could be taken back safely past it.
#pragma once

#include <cstdint>
#include <vector>

enum WriteKind : uint8_t { write_saved_sector, write_fill, write_paste, write_operation };

struct PastWrite {
    WriteKind kind;
    uint64_t offset;             // file offset of before[0] and after[0]
    std::vector<uint8_t> before; // the file's bytes before the write
    std::vector<uint8_t> after;  // the bytes it left; where both agree it changed nothing
    const char* name = nullptr;  // an operation's name ("Xor"), as the undo names it
};

// The longest range whose bytes are kept for undo, and how many bytes of ranges all the
// kept writes may hold together (the oldest go first).
constexpr uint64_t undo_keep_limit = 16 << 20;
constexpr uint64_t undo_history_limit = 64 << 20;

bool can_keep_write(uint64_t len); // a range of len bytes can be taken back
void remember_write(PastWrite&& w);
void forget_past_writes();          // nothing left to take back
const PastWrite* last_past_write(); // the newest, nullptr when none
void drop_last_past_write();
