/*
 * Stacks past writes in a deque, undone from the back and dropped from the front, kept_bytes
 * following each change.
 */
#include "write_history.h"

#include <deque>

static std::deque<PastWrite> past_writes; // oldest first
static uint64_t kept_bytes;               // the ranges' bytes of all of them

bool can_keep_write(uint64_t len) {
    return len <= undo_keep_limit;
}

void remember_write(PastWrite&& w) {
    if (!can_keep_write(w.after.size())) return forget_past_writes();
    // Counted before the move below, which empties w.
    kept_bytes += w.after.size();
    past_writes.push_back(std::move(w));
    // Four 16 MiB writes fit exactly; a fifth pushes out the oldest, never itself.
    while (kept_bytes > undo_history_limit) {
        kept_bytes -= past_writes.front().after.size();
        past_writes.pop_front();
    }
}

void forget_past_writes() {
    past_writes.clear();
    kept_bytes = 0;
}

// The pointer is good only until that entry is dropped.
const PastWrite* last_past_write() {
    return past_writes.empty() ? nullptr : &past_writes.back();
}

void drop_last_past_write() {
    if (past_writes.empty()) return;
    kept_bytes -= past_writes.back().after.size();
    past_writes.pop_back();
}
