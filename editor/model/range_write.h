// The marked range, and the one way bytes of a range go into the edited file: a fill, a
// paste, an operation over the range's bytes and the undo of a past write all write
// through here. Everything that can be
// checked is checked before the first byte goes out: the range lies inside the file, the
// file is still the one opened (its device, inode and length, and its name still leads
// to it), it is open for update and not locked against writes in place. The bytes then go
// out block by block, each block synced, read back and compared before the next, so that
// when the write stops (a failure, or the caller's stop between two blocks) it is known
// exactly which part of the range was written. No byte outside the range is ever written;
// in an undo, neither is a byte that another writer changed since the write undone.
#pragma once

#include "byte_operation.h"
#include "write_history.h"

#include <cstddef>
#include <cstdint>

// Bytes of one block: one sync and one read-back each, and a place to stop between two.
// Tests set fewer.
extern uint64_t range_block;

// The marked range: its first byte's offset and its length, from the mark to the cursor's
// byte (the editing cell's while a prompt is open), either way round; false with no mark.
bool marked_range(uint64_t* first, uint64_t* len);
void set_mark(uint64_t offset); // the mark on the byte at offset
void drop_mark();               // no mark stands

struct RangeWrite {
    uint64_t start, len;            // the range: len bytes from start
    const uint8_t* pattern;         // a fill: pattern_len bytes repeated from start on
    size_t pattern_len;             //
    const uint8_t* bytes;           // a paste: the len bytes; an undo: the bytes written back
    const uint8_t* expected;        // an undo: the bytes the undone write left, which a byte
                                    // must still hold to be written back
    const ByteOperation* operation; // an operation: each block's bytes as the file holds
                                    // them, changed by it
    PastWrite* record;              // when given, the bytes before and after go into it
    uint64_t done;                  // bytes from start written, synced and read back
    uint64_t unsure;                // bytes after done that may be written: the failed block's
    uint64_t others;                // an undo: bytes another writer changed since, left alone
    uint64_t first_other;           // the first and the last of them, as file offsets
    uint64_t last_other;            //
    const char* reason;             // why it could not begin or failed
};

// Why a block fails when the file ends before it does (another program cut the file).
inline constexpr char range_shrank[] = "the file is shorter than the range's end";

// The checks before the first write; false, with w.reason, when it may not begin.
bool begin_range_write(RangeWrite& w);

// The next block; false, with w.reason, when it failed. All is written once w.done is
// w.len.
bool write_range_block(RangeWrite& w);
