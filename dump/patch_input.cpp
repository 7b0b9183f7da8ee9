// The input is streamed, a line at a time, and only the bytes that differ from the file
// are kept, as runs in the order the rows came (with the few unchanged bytes between
// close changes, marked as such): a dump as quillmor d or xxd writes it, in rising
// offsets, costs memory for its changes only, and the file is read for the comparison in
// large windows, front to back. A row that goes back is compared with the file by itself;
// where it gives a byte the file already holds, a run without bytes records that it
// overrides the rows before. The lines' layouts are patch_line_reader's (a line that holds
// colour sequences is read again without them here); nothing here writes the file.
#include "patch_input.h"

#include "dump_text.h"
#include "file_io.h"
#include "patch_line_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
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

const char stray_zero_block[] = "a * line stands for a block of zeros only after a whole block";

// Where a "*" line of our own dump (-a) may stand: right after a whole block of its rows
// (16 rows of ours, in order from a multiple of 256) or after another "*".
struct ZeroBlocks {
    uint64_t block; // the offset of the block whose rows came last
    unsigned rows;  // how many of its rows came in order, 0 when none
    bool after_one; // the lines so far end with a whole block: a "*" stands for the next
    uint64_t next;  // with after_one, the offset of that next block
};

void row_read(ZeroBlocks& z, const DumpLine& d) {
    const bool in_order = d.ours && d.offset == z.block + 16 * uint64_t{z.rows} && z.rows > 0;
    if (d.ours && d.offset % dump_block_size == 0) {
        z.block = d.offset;
        z.rows = 1;
    } else {
        z.rows = in_order ? z.rows + 1 : 0;
    }
    z.after_one = z.rows == dump_block_size / 16;
    z.next = z.block + dump_block_size;
}

// A "*" line: 256 zeros at the block it stands for, a row like any other.
bool zero_block(PatchRun& run, ZeroBlocks& z, uint64_t line, DumpLine* d) {
    if (!z.after_one || z.next == 0) { // 0: the block before ended at 2^64
        run.end.reason = stray_zero_block;
        return fail(run, PatchFailure::malformed);
    }
    static const uint8_t zeros[dump_block_size] = {};
    *d = {DumpLineKind::bytes, z.next, 0, dump_block_size, nullptr, false, 0, true};
    if (!check_place(run, line, *d) || !take_row(run, line, d->offset, zeros, dump_block_size))
        return false;
    z.next += dump_block_size;
    return true;
}

// The line without the SGR sequences (ESC [, digits and semicolons, m) that a coloured
// dump puts in (quillmor d --color=always, or any program that colours text); an escape
// of any other kind stays, and makes the line none of a dump's.
std::string without_colours(std::string_view line) {
    std::string plain;
    for (size_t at = 0; at < line.size();) {
        size_t end = at + 2;
        if (line[at] == '\x1b' && line.substr(at + 1, 1) == "[") {
            while (end < line.size() &&
                   (isdigit(static_cast<unsigned char>(line[end])) || line[end] == ';'))
                ++end;
            if (end < line.size() && line[end] == 'm') {
                at = end + 1;
                continue;
            }
        }
        plain += line[at++];
    }
    return plain;
}

// A line read as a dump's: a line that holds colour sequences anywhere but in the
// character column (which is never read) is refused as it stands and read again without
// them, so that a coloured dump reads as the plain one and plain lines cost nothing more.
DumpLine read_line(std::string_view text, uint8_t* bytes) {
    DumpLine d = read_dump_line(text, bytes);
    if (d.kind == DumpLineKind::malformed && text.find('\x1b') != text.npos)
        d = read_dump_line(without_colours(text), bytes);
    return d;
}

} // namespace

// Reads every line of the input and gathers its changes; false when it stopped early.
bool read_dump(PatchRun& run, int input) {
    LineReader in{input, std::vector<char>(input_chunk + dump_line_max + 1), 0, 0, false, 0};
    std::vector<uint8_t> row(dump_line_max / 2);
    std::string_view text;
    ZeroBlocks zeros{};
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
        DumpLine d = read_line(text, row.data());
        if (d.kind == DumpLineKind::malformed) {
            run.end.reason = d.reason;
            return fail(run, PatchFailure::malformed);
        }
        if (d.kind == DumpLineKind::size && !check_size(run, line, d.size)) return false;
        if (d.kind == DumpLineKind::zero_block) {
            if (!zero_block(run, zeros, line, &d)) return false;
        } else {
            if (d.kind != DumpLineKind::bytes || d.count == 0) continue;
            row_read(zeros, d);
            if (!check_place(run, line, d) || !take_row(run, line, d.offset, row.data(), d.count))
                return false;
        }
        run.row_line = line;
        run.row = d;
    }
}
