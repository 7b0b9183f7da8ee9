// Patch mode's change list: the bytes a dump changes, gathered from its rows as runs in
// the order the rows came, with the few unchanged bytes between close changes marked as
// such, and settled now and then into rising, separate runs, so that memory stays near
// the changes in any order. It also answers the writes' questions about the bytes it
// holds. It knows nothing of files or of the dump's text: its callers compare the rows
// with the file and write what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A run of bytes at offset, len long, taken from the runs' byte store: the new bytes a
// row gave, and, between them, up to run_gap_kept of the file's own bytes that rows in
// rising offsets gave unchanged, so that a change every few bytes makes one run and not
// one run a change. The store's bits tell the two apart. With keep: len bytes that a row
// gave the values the file holds, no bytes stored.
struct Run {
    uint64_t offset;
    size_t start; // where in Changes::bytes (and Changes::changed) its bytes begin
    size_t len;
    bool keep;
};

// Unchanged bytes that a run holds between two changes, at most: fewer than a run of its
// own costs, so that the runs' memory never grows by them.
constexpr size_t run_gap_kept = sizeof(Run);

// The bytes to write, gathered from the rows.
struct Changes {
    std::vector<uint8_t> bytes;    // the bytes of every run, one run after the other
    std::vector<uint64_t> changed; // bit i (of word i / 64): bytes[i] is a new byte
    std::vector<Run> runs;         // in the order of the rows
    size_t tail_kept;              // the file's own bytes at the end of the last run
    uint64_t rows_end;             // one past the last offset any row so far has given
    bool out_of_order;             // a row began before rows_end: runs may overlap
    size_t settled_runs;           // how many runs the last settling left
};

// Whether the byte at index i of the store is a new byte.
inline bool is_changed(const Changes& c, size_t i) {
    return (c.changed[i / 64] >> (i % 64) & 1) != 0;
}

// The offset of the byte at index of the store, in run r, and the other way round.
inline uint64_t offset_of(const Run& r, size_t index) {
    return r.offset + (index - r.start);
}

inline size_t index_of(const Run& r, uint64_t offset) {
    return r.start + static_cast<size_t>(offset - r.offset);
}

// The first byte of the store from i on, before end, whose bit is want; end when none is.
size_t next_with(const Changes& c, size_t i, size_t end, bool want);

// Drops the file's own bytes at the end of the last run: no change follows them.
void close_run(Changes& c);

// Adds len bytes at pos to the last run, or begins a run there (a keep with keep).
void add_run(Changes& c, uint64_t pos, size_t len, bool keep);

// A new byte b at pos.
void add_byte(Changes& c, uint64_t pos, uint8_t b);

// A byte b at pos that the file already holds, given by a row in rising offsets.
void add_same_byte(Changes& c, uint64_t pos, uint8_t b);

// The runs settled into separate ones in rising offsets, the later run deciding a byte.
void settle_runs(Changes& c);

// Settles the runs when rows that went back have left too many since the last settling.
void settle_now_and_then(Changes& c);

// The last byte of the store before end, from lo on, whose bit is set; end when none is.
size_t last_changed(const Changes& c, size_t lo, size_t end);

// How many bytes of the store from i to end are new.
uint64_t count_changed(const Changes& c, size_t i, size_t end);

// Copies the new bytes of the store from i to end into out (out[0] for index i).
void copy_changed(const Changes& c, size_t i, size_t end, uint8_t* out);

// The first new byte of the store from i to end that in (in[0] for index i) does not hold.
size_t first_differing(const Changes& c, size_t i, size_t end, const uint8_t* in);

// The offset of the first byte of the stretch of new bytes that holds the one at index.
uint64_t stretch_start(const Changes& c, const Run& r, size_t index);
