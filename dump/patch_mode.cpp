// The input is streamed, a line at a time, and only the bytes that differ from the file
// are kept, as runs in the order the rows came (with the few unchanged bytes between
// close changes, marked as such): a dump as quillmor d or xxd writes it, in rising
// offsets, costs memory for its changes only, and the file is read for the comparison in
// large windows, front to back. A row that goes back is compared with the file by itself;
// where it gives a byte the file already holds, a run without bytes records that it
// overrides the rows before, and the runs are settled into rising, separate ones now and
// then, so that memory stays near the changes in any order. The changes are then written
// in blocks: those close together in one write, the file's own bytes between them read
// right before it, so that a dump that changes every other byte costs a write a MiB and
// not one a byte.
#include "patch_mode.h"

#include "file_io.h"
#include "patch_line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <queue>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const char line_too_long[] = "the line is longer than 8192 characters";
static_assert(dump_line_max == 8192); // the phrase above names the limit

constexpr size_t input_chunk = 1 << 16; // bytes of input read at a time

// The input, a line at a time.
struct LineReader {
    int fd;                // the input
    std::vector<char> buf; // room for a chunk and a whole line before it
    size_t start, end;     // the bytes of buf read and not yet taken as lines
    bool at_end;           // the input has ended
    int error;             // the errno that stopped reading
};

enum class LineRead { line, end, too_long, error };

LineRead next_line(LineReader& in, std::string_view* line) {
    for (;;) {
        const char* from = in.buf.data() + in.start;
        size_t left = in.end - in.start;
        const char* lf = static_cast<const char*>(memchr(from, '\n', left));
        size_t len = lf != nullptr ? static_cast<size_t>(lf - from) : left;
        if (len > dump_line_max) return LineRead::too_long;
        if (lf != nullptr || (in.at_end && left > 0)) { // a last line may lack its line feed
            *line = std::string_view(from, len);
            in.start += lf != nullptr ? len + 1 : len;
            return LineRead::line;
        }
        if (in.at_end) return LineRead::end;
        memmove(in.buf.data(), from, left);
        in.start = 0;
        in.end = left;
        ssize_t got = read(in.fd, in.buf.data() + in.end, in.buf.size() - in.end);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            in.error = errno;
            return LineRead::error;
        }
        if (got == 0) in.at_end = true;
        in.end += static_cast<size_t>(got);
    }
}

// The file's bytes as they are now, read a window at a time for the comparison.
struct FileWindow {
    int fd;                     // the file
    uint64_t length;            // its length in bytes
    std::vector<uint8_t> bytes; // patch_window bytes of it
    uint64_t base;              // the offset of bytes[0]
    size_t held;                // how many of bytes hold the file's; 0 before the first read
    int error;                  // the errno of a failed read
    uint64_t failed_at;         // with error, where the read failed
};

// Reads the file's byte at pos (below its length) into *b; false when the read fails.
bool file_byte(FileWindow& w, uint64_t pos, uint8_t* b) {
    if (pos - w.base >= w.held) { // also when pos lies before the window
        w.base = pos / patch_window * patch_window;
        size_t want = static_cast<size_t>(std::min<uint64_t>(patch_window, w.length - w.base));
        w.held = read_at(w.fd, w.base, w.bytes.data(), want, &w.error);
        if (pos - w.base >= w.held) {
            if (w.error == 0) w.error = EIO; // the file became shorter since its length was taken
            w.failed_at = w.base + w.held;
            w.held = 0;
            return false;
        }
    }
    *b = w.bytes[pos - w.base];
    return true;
}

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

bool is_changed(const Changes& c, size_t i) {
    return (c.changed[i / 64] >> (i % 64) & 1) != 0;
}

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

void push_byte(Changes& c, uint8_t b, bool is_new) {
    size_t i = c.bytes.size();
    c.bytes.push_back(b);
    if (i % 64 == 0) c.changed.push_back(0);
    c.changed.back() |= uint64_t{is_new} << (i % 64);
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

// A dump read so far: what the lines have said.
struct PatchRun {
    FileWindow file;
    Changes changes;
    bool sized;         // a File: line has given the dumped file's size
    uint64_t dump_size; // that size: 00 bytes at or past it are the dump's filler
    uint64_t row_line;  // the line of the last row that gave bytes, 0 before the first
    DumpLine row;       // that row
    PatchEnd end;       // how it ended, once failure is set
};

bool fail(PatchRun& run, PatchFailure failure) {
    run.end.failure = failure;
    return false;
}

bool fail_reading(PatchRun& run) {
    run.end.error = run.file.error;
    run.end.offset = run.file.failed_at;
    return fail(run, PatchFailure::file_read);
}

bool past_end(PatchRun& run, uint64_t line, uint64_t offset) {
    run.end.line = line;
    run.end.offset = offset;
    run.end.size = run.file.length;
    return fail(run, PatchFailure::past_end);
}

// The file's bytes under a row that went back: from the window where it holds them, else
// read by themselves, so that rows in any order never read the file a window a row.
bool row_in_file(PatchRun& run, uint64_t offset, size_t n, uint8_t* out) {
    FileWindow& w = run.file;
    if (offset >= w.base && offset - w.base + n <= w.held) {
        memcpy(out, w.bytes.data() + (offset - w.base), n);
        return true;
    }
    int error = 0;
    size_t got = read_at(w.fd, offset, out, n, &error);
    if (got == n) return true;
    w.error = error != 0 ? error : EIO; // the file became shorter since its length was taken
    w.failed_at = offset + got;
    return fail_reading(run);
}

const char decimal_offsets[] = "the offsets are decimal, as xxd -d writes them";

// What the row's place says against the row before it: decimal offsets, where they
// follow on as decimal numbers and not as hex ones; and a row that begins inside the
// bytes of the row before it, which no dump writes.
bool check_place(PatchRun& run, uint64_t line, const DumpLine& d) {
    if (run.row_line == 0 || d.count == 0) return true;
    const DumpLine& before = run.row;
    uint64_t before_end = before.offset + before.count; // may wrap only at the very end
    if (d.decimal && before.decimal && d.offset != before_end &&
        d.decimal_offset == before.decimal_offset + before.count) {
        run.end.line = line;
        run.end.reason = decimal_offsets;
        return fail(run, PatchFailure::malformed);
    }
    if (d.offset > before.offset && d.offset - before.offset < before.count) {
        run.end.line = line;
        run.end.offset = d.offset;
        run.end.row_line = run.row_line;
        run.end.row_from = before.offset;
        run.end.row_to = before_end;
        return fail(run, PatchFailure::overlap);
    }
    return true;
}

// The common row: in rising offsets, without filler, its bytes all in the file window
// now. The same as take_row's loop, in one pass with the last run and the store at hand:
// room for the whole row is made first and what is not taken given back at the end.
void take_in_order(Changes& c, uint64_t offset, const uint8_t* bytes, const uint8_t* now,
                   size_t n) {
    Run* r = c.runs.empty() ? nullptr : &c.runs.back();
    bool open = r != nullptr && !r->keep && r->offset + r->len == offset;
    if (!open && memcmp(bytes, now, n) == 0) return;
    size_t k = c.bytes.size(); // where the next byte goes
    c.bytes.resize(k + n);
    c.changed.resize((k + n + 63) / 64);
    uint8_t* store = c.bytes.data();
    uint64_t* bits = c.changed.data();
    for (size_t i = 0; i < n; ++i) {
        bool differs = now[i] != bytes[i];
        if (!open) {
            if (!differs) continue;
            if (c.tail_kept > 0) { // the last run closed: its own bytes at its end dropped
                k -= c.tail_kept;
                r->len -= c.tail_kept;
                c.tail_kept = 0;
            }
            c.runs.push_back({offset + i, k, 0, false});
            r = &c.runs.back();
            open = true;
        } else if (differs) {
            c.tail_kept = 0;
        } else if (c.tail_kept == run_gap_kept) {
            open = false;
            continue;
        } else {
            ++c.tail_kept;
        }
        store[k] = bytes[i];
        bits[k / 64] |= uint64_t{differs} << (k % 64);
        ++k;
        ++r->len;
    }
    c.bytes.resize(k);
    c.changed.resize((k + 63) / 64);
}

// One row's bytes: the dump's filler dropped, the end of the file checked, and the bytes
// the file already holds dropped too. Of a row that goes back, the bytes below the rows
// before it that the file already holds become a keep, since they override those rows.
bool take_row(PatchRun& run, uint64_t line, uint64_t offset, const uint8_t* bytes, size_t n) {
    if (n == 0) return true;
    Changes& c = run.changes;
    if (offset > UINT64_MAX - (n - 1)) return past_end(run, line, offset); // runs past 2^64
    uint64_t last = offset + (n - 1);
    const uint64_t given_before = c.rows_end;
    bool in_order = offset >= given_before;
    FileWindow& w = run.file;
    uint8_t first = 0;
    if (in_order && (!run.sized || last < run.dump_size) && last < w.length) {
        if (!file_byte(w, offset, &first)) return fail_reading(run);
        if (last - w.base < w.held) { // the window holds the whole row
            c.rows_end = last + 1;
            take_in_order(c, offset, bytes, w.bytes.data() + (offset - w.base), n);
            settle_now_and_then(c);
            return true;
        }
    }
    size_t in_file = 0; // the bytes of the row the file holds, and that are not filler
    for (size_t i = 0; i < n; ++i) {
        uint64_t pos = offset + i;
        if (run.sized && pos >= run.dump_size && bytes[i] == 0) continue;
        if (pos >= run.file.length) return past_end(run, line, pos);
        in_file = i + 1;
    }
    c.rows_end = std::max(c.rows_end, last == UINT64_MAX ? last : last + 1);
    uint8_t now[dump_line_max / 2];
    if (!in_order) {
        c.out_of_order = true;
        if (!row_in_file(run, offset, in_file, now)) return false;
    }
    for (size_t i = 0; i < in_file; ++i) {
        uint64_t pos = offset + i;
        if (run.sized && pos >= run.dump_size && bytes[i] == 0) continue;
        if (in_order && !file_byte(run.file, pos, &now[i])) return fail_reading(run);
        if (now[i] != bytes[i])
            add_byte(c, pos, bytes[i]);
        else if (pos < given_before)
            add_run(c, pos, 1, true);
        else
            add_same_byte(c, pos, bytes[i]);
    }
    settle_now_and_then(c);
    return true;
}

// Our File: line against the file: a dump of a file of another length is of another file
// (a dump of a copy, under another name, is fine).
bool check_size(PatchRun& run, uint64_t line, uint64_t size) {
    run.sized = true;
    run.dump_size = size;
    if (size == run.file.length) return true;
    run.end.line = line;
    run.end.dump_size = size;
    run.end.size = run.file.length;
    return fail(run, PatchFailure::other_size);
}

// Reads every line of the input and gathers its changes; false when it stopped early.
bool read_dump(PatchRun& run, int input) {
    LineReader in{input, std::vector<char>(input_chunk + dump_line_max + 1), 0, 0, false, 0};
    std::vector<uint8_t> row(dump_line_max / 2);
    std::string_view text;
    for (uint64_t line = 1;; ++line) {
        LineRead got = next_line(in, &text);
        if (got == LineRead::end) return true;
        if (got == LineRead::error) {
            run.end.error = in.error;
            return fail(run, PatchFailure::input_read);
        }
        run.end.line = line;
        if (got == LineRead::too_long) {
            run.end.reason = line_too_long;
            return fail(run, PatchFailure::malformed);
        }
        DumpLine d = read_dump_line(text, row.data());
        if (d.kind == DumpLineKind::malformed) {
            run.end.reason = d.reason;
            return fail(run, PatchFailure::malformed);
        }
        if (d.kind == DumpLineKind::size && !check_size(run, line, d.size)) return false;
        if (d.kind != DumpLineKind::bytes || d.count == 0) continue;
        if (!check_place(run, line, d) || !take_row(run, line, d.offset, row.data(), d.count))
            return false;
        run.row_line = line;
        run.row = d;
    }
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

// The offset of the byte at index of the store, in run r, and the other way round.
uint64_t offset_of(const Run& r, size_t index) {
    return r.offset + (index - r.start);
}

size_t index_of(const Run& r, uint64_t offset) {
    return r.start + static_cast<size_t>(offset - r.offset);
}

// The offset of the first byte of the stretch of new bytes that holds the new byte at
// index of the store, in run r: a block may hold its later part only.
uint64_t stretch_start(const Changes& c, const Run& r, size_t index) {
    while (index > r.start && is_changed(c, index - 1)) --index;
    return offset_of(r, index);
}

// Changes at most this many bytes apart go out in one write, with the file's own bytes
// between them: a page, so that the bytes written again are those of pages the changes
// make dirty anyway, or one page more, and a change every few bytes costs one write a
// window instead of one a stretch of new bytes.
constexpr uint64_t write_gap = 4096;

// One write: the bytes of [from, to), at most patch_window of them, from a new byte to a
// new byte. Between the new bytes, where there are any (changed is less than the
// length), the file's own bytes, read right before the write, so that a byte another
// writer changed since the input was read keeps its new value and is not given the dump's.
struct Block {
    uint64_t from, to;
    size_t run;       // the first run that holds bytes of it
    uint64_t changed; // how many of its bytes are new
    bool summed;      // sum is the checksum of its bytes as written
    uint64_t sum;
};

// A checksum of the bytes, a word at a time: a word read back other than it was written
// changes it (each step a bijection of the state, whatever the word), any more words
// almost surely do.
uint64_t checksum(const uint8_t* bytes, size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15u ^ n;
    size_t i = 0;
    for (uint64_t w; i + 8 <= n; i += 8) {
        memcpy(&w, bytes + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDu;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ bytes[i]) * 0xC4CEB9FE1A85EC53u;
    return h;
}

// Whether [from, to) holds data, as far as the system tells: a gap between two runs that
// lies in a hole is never written over, so that a sparse file keeps its holes (a run's
// own gaps are shorter than a file system block, which its new bytes fill anyway).
// *known remembers what the last question answered, a hole from *known_pos to
// known->start and data from there to known->end, so that a file of data costs one.
bool gap_is_data(int fd, uint64_t from, uint64_t to, uint64_t* known_pos, DataStretch* known) {
    if (from < *known_pos || (from >= known->start && to > known->end)) {
        *known_pos = from;
        *known = data_from(fd, from);
    }
    return from >= known->start && to <= known->end;
}

// The writes the changes make: new bytes close together in one block, up to
// patch_window bytes, where the bytes between two runs hold data.
std::vector<Block> plan_blocks(const PatchRun& run) {
    const Changes& c = run.changes;
    std::vector<Block> blocks;
    uint64_t known_pos = UINT64_MAX;
    DataStretch known{0, 0};
    Block b{};
    bool open = false; // b holds new bytes
    for (size_t k = 0; k < c.runs.size(); ++k) {
        const Run& r = c.runs[k];
        const size_t end = r.start + r.len;
        for (size_t i = r.start;;) {
            size_t first = next_with(c, i, end, true);
            if (first == end) break;
            uint64_t at = offset_of(r, first);
            bool joins = open && at - b.to <= write_gap && at - b.from < patch_window &&
                         (i > r.start || gap_is_data(run.file.fd, b.to, at, &known_pos, &known));
            if (!joins) {
                if (open) blocks.push_back(b);
                b = {at, at, k, 0, false, 0};
                open = true;
            }
            size_t limit = std::min(end, index_of(r, b.from + patch_window - 1) + 1);
            size_t last = last_changed(c, first, std::min(limit, end));
            b.changed += count_changed(c, first, last + 1);
            b.to = offset_of(r, last) + 1;
            i = last + 1;
        }
    }
    if (open) blocks.push_back(b);
    return blocks;
}

// Reserves the space of the bytes of [from, to), a hole of the file, without changing the
// file's length; false when the file system has no room. Where it cannot reserve at
// all, the writes go on as they would have.
bool reserve(PatchRun& run, uint64_t from, uint64_t to,
             std::vector<std::pair<uint64_t, uint64_t>>& reserved) {
    if (fallocate(run.file.fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                  static_cast<off_t>(to - from)) == 0) {
        reserved.emplace_back(from, to);
        return true;
    }
    if (errno == EOPNOTSUPP || errno == ENOSYS) return true;
    run.end.offset = from;
    run.end.reason = strerror(errno);
    for (const auto& [hole_from, hole_to] : reserved) // the holes given back as they were
        fallocate(run.file.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                  static_cast<off_t>(hole_from), static_cast<off_t>(hole_to - hole_from));
    return fail(run, PatchFailure::reserve);
}

// Before the first write: the space of the new bytes that lie in a hole of the file is
// reserved, so that a full file system refuses the whole patch instead of the part of it
// that comes after the space ran out. Each run is taken from its first new byte to its
// last (its gaps are shorter than a block). Holes are found with SEEK_DATA and
// SEEK_HOLE, a stretch of data remembered for the runs that follow in it.
bool reserve_holes(PatchRun& run) {
    struct stat st;
    if (fstat(run.file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
    // Whole blocks, as holes are, so that blocks given back are freed; none past the last.
    const uint64_t block = st.st_blksize > 0 ? static_cast<uint64_t>(st.st_blksize) : 4096;
    const uint64_t blocks_end = (run.file.length + block - 1) / block * block;
    uint64_t data_from = 0, data_to = 0; // a stretch known to hold data
    std::vector<std::pair<uint64_t, uint64_t>> reserved;
    const Changes& c = run.changes;
    for (const Run& r : c.runs) {
        size_t first = next_with(c, r.start, r.start + r.len, true);
        if (first == r.start + r.len) continue;
        size_t last = last_changed(c, first, r.start + r.len);
        for (uint64_t pos = offset_of(r, first), end = offset_of(r, last) + 1; pos < end;) {
            if (pos >= data_from && pos < data_to) {
                pos = std::min(end, data_to);
                continue;
            }
            off_t data = lseek(run.file.fd, static_cast<off_t>(pos), SEEK_DATA);
            if (data < 0 && errno != ENXIO) return true; // the system cannot tell
            uint64_t hole_end = data < 0 ? end : std::min(end, static_cast<uint64_t>(data));
            if (hole_end > pos) {
                uint64_t from = pos / block * block;
                uint64_t to = std::min(blocks_end, (hole_end + block - 1) / block * block);
                if (!reserve(run, from, to, reserved)) return false;
                pos = hole_end;
                continue;
            }
            off_t hole = lseek(run.file.fd, static_cast<off_t>(pos), SEEK_HOLE);
            if (hole < 0) return true;
            data_from = pos;
            data_to = static_cast<uint64_t>(hole);
        }
    }
    return true;
}

// n new bytes, the first at from and the last at to - 1, are in the file: counted for
// the message of a write that fails after them.
void count_written(PatchRun& run, uint64_t from, uint64_t to, uint64_t n) {
    if (n == 0) return;
    if (run.end.written == 0) run.end.written_from = from;
    run.end.written += n;
    run.end.written_to = to - 1;
}

// A write that failed midway, at the byte at offset: what was written before it is made
// durable, and the end tells which bytes those are.
bool fail_midway(PatchRun& run, uint64_t offset) {
    run.end.offset = offset;
    const char* why = nullptr;
    if (run.end.written > 0 && !sync_writes(run.file.fd, &why)) run.end.unsynced = why;
    return fail(run, PatchFailure::write);
}

// Writes the new bytes of the file's [from, to), all new, from the store's index on.
bool write_new_bytes(PatchRun& run, uint64_t from, uint64_t to, size_t index) {
    size_t n = static_cast<size_t>(to - from), done = 0;
    bool put =
        put_at(run.file.fd, from, run.changes.bytes.data() + index, n, &run.end.reason, &done);
    count_written(run, from, from + (put ? n : done), put ? n : done);
    return put || fail_midway(run, from + done);
}

// The new bytes of block b, each stretch of them written by itself, where the block's
// write failed or its bytes could not be read first; the stretches that lie whole before
// written_end, which the failed write had written, are only counted. Only new bytes are
// written, so that a part of the file that refuses writes between them is never touched,
// and a failure is told at its own stretch.
bool write_stretches_alone(PatchRun& run, const Block& b, uint64_t written_end) {
    const Changes& c = run.changes;
    for (size_t k = b.run; k < c.runs.size() && c.runs[k].offset < b.to; ++k) {
        const Run& r = c.runs[k];
        const size_t end = index_of(r, std::min(b.to, r.offset + r.len));
        for (size_t i = index_of(r, std::max(b.from, r.offset));;) {
            size_t from = next_with(c, i, end, true);
            if (from == end) break;
            size_t to = next_with(c, from, end, false);
            uint64_t at = offset_of(r, from), stop = offset_of(r, to);
            if (stop <= written_end)
                count_written(run, at, stop, stop - at);
            else if (!write_new_bytes(run, at, stop, from))
                return false;
            i = to;
        }
    }
    return true;
}

// Writes block b: its new bytes as they are, where it has no others, or else the file's
// bytes of the block, read now, with the new bytes put in. buf has room for
// patch_window bytes.
bool write_block(PatchRun& run, Block& b, std::vector<uint8_t>& buf) {
    const Changes& c = run.changes;
    const size_t n = static_cast<size_t>(b.to - b.from);
    const Run& first = c.runs[b.run];
    if (b.changed == n && first.offset + first.len >= b.to)
        return write_new_bytes(run, b.from, b.to, index_of(first, b.from));
    if (read_at(run.file.fd, b.from, buf.data(), n) != n)
        return write_stretches_alone(run, b, b.from);
    for (size_t k = b.run; k < c.runs.size() && c.runs[k].offset < b.to; ++k) {
        const Run& r = c.runs[k];
        uint64_t from = std::max(b.from, r.offset), to = std::min(b.to, r.offset + r.len);
        copy_changed(c, index_of(r, from), index_of(r, to), buf.data() + (from - b.from));
    }
    b.summed = true;
    b.sum = checksum(buf.data(), n);
    size_t done = 0;
    if (!put_at(run.file.fd, b.from, buf.data(), n, &run.end.reason, &done))
        return write_stretches_alone(run, b, b.from + done);
    count_written(run, b.from, b.to, b.changed);
    return true;
}

// A read-back failure at the stretch of new bytes that holds the new byte at index of
// the store, in run r.
bool fail_read_back(PatchRun& run, const Run& r, size_t index, const char* reason) {
    run.end.offset = stretch_start(run.changes, r, index);
    run.end.reason = reason;
    return fail(run, PatchFailure::read_back);
}

// Compares block b's bytes read back into back (back[0] the byte at b.from), from pos to
// got_end, with the new bytes written there. Where the read stopped between two
// stretches of new bytes, *retry_from is the offset of the next, to be read from there;
// else it is 0. False with the failure set when a new byte differs or could not be read.
bool compare_read_back(PatchRun& run, const Block& b, const uint8_t* back, uint64_t pos,
                       uint64_t got_end, int error, uint64_t* retry_from) {
    const Changes& c = run.changes;
    *retry_from = 0;
    for (size_t k = b.run; k < c.runs.size() && c.runs[k].offset < b.to; ++k) {
        const Run& r = c.runs[k];
        uint64_t run_to = std::min(b.to, r.offset + r.len);
        if (run_to <= pos) continue;
        uint64_t from = std::max(pos, r.offset), held = std::min(run_to, got_end);
        if (from < held) {
            size_t i = index_of(r, from), end = index_of(r, held);
            size_t bad = first_differing(c, i, end, back + (from - b.from));
            if (bad != end) return fail_read_back(run, r, bad, read_back_differs);
        }
        if (run_to <= got_end) continue;
        // The read stopped inside this run: at a new byte, or before the next one.
        size_t unread = index_of(r, std::max(got_end, r.offset));
        size_t next = next_with(c, unread, index_of(r, run_to), true);
        if (next == index_of(r, run_to)) continue; // none: the next run's, if any
        if (offset_of(r, next) > got_end) {
            *retry_from = offset_of(r, next);
            return true;
        }
        return fail_read_back(run, r, next, error != 0 ? strerror(error) : read_back_short);
    }
    return true;
}

// Reads every block back once it is durable, one read a block, and compares its new
// bytes and then its checksum. A read cut short between two stretches of new bytes lost
// none of them: the rest is read from the next stretch on and compared, and the
// checksum, which needs the whole block, is left out.
bool read_back_blocks(PatchRun& run, const std::vector<Block>& blocks) {
    std::vector<uint8_t> back(patch_window);
    for (const Block& b : blocks) {
        uint64_t pos = b.from, retry_from = 0;
        for (;; pos = retry_from) {
            int error = 0;
            uint64_t got_end = pos + read_stored(run.file.fd, pos, back.data() + (pos - b.from),
                                                 b.to - pos, &error);
            if (!compare_read_back(run, b, back.data(), pos, got_end, error, &retry_from))
                return false;
            if (retry_from == 0) break;
        }
        if (pos == b.from && b.summed && checksum(back.data(), b.to - b.from) != b.sum) {
            run.end.offset = b.from;
            run.end.reason = read_back_differs;
            return fail(run, PatchFailure::read_back);
        }
    }
    return true;
}

// Reserves the holes' space, writes every block, makes them durable at once, and reads
// them back.
bool write_changes(PatchRun& run) {
    std::vector<Block> blocks = plan_blocks(run);
    if (blocks.empty()) return true;
    if (!reserve_holes(run)) return false;
    std::vector<uint8_t> buf(patch_window);
    for (Block& b : blocks)
        if (!write_block(run, b, buf)) return false;
    if (!sync_writes(run.file.fd, &run.end.reason)) return fail(run, PatchFailure::sync);
    return read_back_blocks(run, blocks);
}

} // namespace

PatchEnd patch_file(int fd, int input) {
    PatchRun run{};
    run.file.fd = fd;
    run.file.length = file_length(fd);
    run.file.bytes.resize(patch_window);
    if (!read_dump(run, input)) return run.end;
    if (run.changes.out_of_order)
        settle_runs(run.changes);
    else
        close_run(run.changes);
    write_changes(run);
    return run.end;
}
