// The change list's runs built, settled and asked about; see patch_changes.h. Nothing
// here reads or writes a file.
#include "patch_changes.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <utility>

namespace {

void push_byte(Changes& c, uint8_t b, bool is_new) {
    size_t i = c.bytes.size();
    c.bytes.push_back(b);
    if (i % 64 == 0) c.changed.push_back(0);
    c.changed.back() |= uint64_t{is_new} << (i % 64);
}

} // namespace

// The first byte of the store from i on, before end, whose bit is want; end when none is.
size_t next_with(const Changes& c, size_t i, size_t end, bool want) {
    while (i < end) {
        uint64_t word = c.changed[i / 64];
        if (!want) word = ~word;
        word &= ~uint64_t{0} << (i % 64);
        if (word != 0)
            return std::min(end, i / 64 * 64 + static_cast<size_t>(__builtin_ctzll(word)));
        i = i / 64 * 64 + 64;
    }
    return end;
}

// Drops the file's own bytes at the end of the last run: no change follows them.
void close_run(Changes& c) {
    if (c.tail_kept == 0) return;
    c.runs.back().len -= c.tail_kept;
    c.bytes.resize(c.bytes.size() - c.tail_kept);
    c.changed.resize((c.bytes.size() + 63) / 64);
    if (c.bytes.size() % 64 != 0) c.changed.back() &= ~(~uint64_t{0} << (c.bytes.size() % 64));
    c.tail_kept = 0;
}

void add_run(Changes& c, uint64_t pos, size_t len, bool keep) {
    Run* last = c.runs.empty() ? nullptr : &c.runs.back();
    if (last == nullptr || last->keep != keep || last->offset + last->len != pos) {
        close_run(c);
        c.runs.push_back({pos, c.bytes.size(), 0, keep});
    }
    c.runs.back().len += len;
}

void add_byte(Changes& c, uint64_t pos, uint8_t b) {
    add_run(c, pos, 1, false);
    push_byte(c, b, true);
    c.tail_kept = 0;
}

// A byte the file already holds, given by a row in rising offsets: kept in the last run
// when a change may still follow close enough; the run closed when none can.
void add_same_byte(Changes& c, uint64_t pos, uint8_t b) {
    if (c.runs.empty() || c.runs.back().keep || c.runs.back().offset + c.runs.back().len != pos)
        return;
    if (c.tail_kept == run_gap_kept) {
        close_run(c);
        return;
    }
    c.runs.back().len += 1;
    push_byte(c, b, false);
    ++c.tail_kept;
}

// The runs settled: where runs overlap, the later decides each byte; keeps drop out and
// what remains is separate runs in rising offsets, with a second copy of the bytes at
// most. A sweep over the runs by offset, with the latest run that covers the sweep's
// place on top of a heap.
void settle_runs(Changes& c) {
    close_run(c);
    std::vector<size_t> order(c.runs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return c.runs[a].offset < c.runs[b].offset; });
    std::priority_queue<size_t> covering; // runs begun, by the order they came in
    Changes settled{};
    settled.rows_end = c.rows_end;
    settled.out_of_order = c.out_of_order;
    settled.bytes.reserve(c.bytes.size()); // at most all, at once rather than doubling
    settled.changed.reserve(c.changed.size());
    uint64_t pos = 0;
    for (size_t k = 0; k < order.size() || !covering.empty();) {
        if (covering.empty()) pos = std::max(pos, c.runs[order[k]].offset);
        for (; k < order.size() && c.runs[order[k]].offset <= pos; ++k) covering.push(order[k]);
        while (!covering.empty() &&
               c.runs[covering.top()].offset + c.runs[covering.top()].len <= pos)
            covering.pop();
        if (covering.empty()) continue;
        const Run& top = c.runs[covering.top()];
        uint64_t to = top.offset + top.len;
        if (k < order.size()) to = std::min(to, c.runs[order[k]].offset);
        if (!top.keep) {
            add_run(settled, pos, static_cast<size_t>(to - pos), false);
            size_t from = top.start + static_cast<size_t>(pos - top.offset);
            for (size_t i = from; i < from + (to - pos); ++i)
                push_byte(settled, c.bytes[i], is_changed(c, i));
        }
        pos = to;
    }
    settled.settled_runs = settled.runs.size();
    c = std::move(settled);
}

// Rows that went back leave runs that overlap, keeps, and runs cut at every row: settled
// once the runs since the last settling are more than one for every 64 bytes held, so
// that runs never cost much more than the bytes, and each settling, which copies the
// bytes, comes after geometrically more rows than the last.
void settle_now_and_then(Changes& c) {
    const size_t slack = 1 << 16; // runs that may come before any settling
    if (c.out_of_order && c.runs.size() - c.settled_runs > std::max(slack, c.bytes.size() / 64))
        settle_runs(c);
}

// The last byte of the store before end, from lo on, whose bit is set; end when none is.
size_t last_changed(const Changes& c, size_t lo, size_t end) {
    for (size_t i = end; i > lo;) {
        size_t w = (i - 1) / 64;
        uint64_t word = c.changed[w];
        if (i % 64 != 0) word &= ~(~uint64_t{0} << (i % 64)); // the bits below i
        size_t base = w * 64;
        if (base < lo) word &= ~uint64_t{0} << (lo - base);
        if (word != 0) return base + 63 - static_cast<size_t>(__builtin_clzll(word));
        i = base;
    }
    return end;
}

// How many bytes of the store from i to end are new.
uint64_t count_changed(const Changes& c, size_t i, size_t end) {
    uint64_t n = 0;
    while (i < end) {
        size_t stop = std::min(end, i / 64 * 64 + 64);
        uint64_t word = c.changed[i / 64] >> (i % 64);
        if (stop - i < 64) word &= ~(~uint64_t{0} << (stop - i));
        n += static_cast<uint64_t>(__builtin_popcountll(word));
        i = stop;
    }
    return n;
}

// Copies the new bytes of the store from i to end into out (out[0] for index i); the
// rest of out stays as it is.
void copy_changed(const Changes& c, size_t i, size_t end, uint8_t* out) {
    for (uint8_t* o = out - i; i < end;) {
        size_t stop = std::min(end, i / 64 * 64 + 64);
        uint64_t word = c.changed[i / 64];
        if (word == ~uint64_t{0}) {
            memcpy(o + i, c.bytes.data() + i, stop - i);
            i = stop;
            continue;
        }
        for (; i < stop; ++i)
            if ((word >> (i % 64) & 1) != 0) o[i] = c.bytes[i];
    }
}

// The first new byte of the store from i to end that in (in[0] for index i) does not
// hold; end when they all agree.
size_t first_differing(const Changes& c, size_t i, size_t end, const uint8_t* in) {
    for (const uint8_t* p = in - i; i < end;) {
        size_t stop = std::min(end, i / 64 * 64 + 64);
        uint64_t word = c.changed[i / 64];
        if (word == ~uint64_t{0} && memcmp(p + i, c.bytes.data() + i, stop - i) == 0) {
            i = stop;
            continue;
        }
        for (; i < stop; ++i)
            if ((word >> (i % 64) & 1) != 0 && p[i] != c.bytes[i]) return i;
    }
    return end;
}

// The offset of the first byte of the stretch of new bytes that holds the new byte at
// index of the store, in run r: a block may hold its later part only.
uint64_t stretch_start(const Changes& c, const Run& r, size_t index) {
    while (index > r.start && is_changed(c, index - 1)) --index;
    return offset_of(r, index);
}
