// The input is streamed, a line at a time, and only the bytes that differ from the file
// are kept, as runs in the order the rows came: a dump as quillmor d or xxd writes it,
// in rising offsets, costs memory for its changes only, and the file is read for the
// comparison in large windows, front to back. A row that goes back is compared with the
// file by itself; where it gives a byte the file already holds, a run without bytes
// records that it overrides the rows before, and the runs are settled into rising,
// separate ones now and then, so that memory stays near the changes in any order.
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

// A run of bytes to write: len new bytes at offset, taken from the runs' byte store; or,
// with keep, len bytes that a row gave the values the file holds, no bytes stored.
struct Run {
    uint64_t offset;
    size_t start; // where in Changes::bytes its bytes begin
    size_t len;
    bool keep;
};

// The bytes to write, gathered from the rows.
struct Changes {
    std::vector<uint8_t> bytes; // the bytes of every run, one run after the other
    std::vector<Run> runs;      // in the order of the rows
    uint64_t rows_end;          // one past the last offset any row so far has given
    bool out_of_order;          // a row began before rows_end: runs may overlap
    size_t settled_runs;        // how many runs the last settling left
};

void add_run(Changes& c, uint64_t pos, size_t len, bool keep) {
    Run* last = c.runs.empty() ? nullptr : &c.runs.back();
    if (last == nullptr || last->keep != keep || last->offset + last->len != pos)
        c.runs.push_back({pos, c.bytes.size(), 0, keep});
    c.runs.back().len += len;
}

void add_byte(Changes& c, uint64_t pos, uint8_t b) {
    add_run(c, pos, 1, false);
    c.bytes.push_back(b);
}

// The runs settled: where runs overlap, the later decides each byte; keeps drop out and
// what remains is separate runs in rising offsets, with a second copy of the bytes at
// most. A sweep over the runs by offset, with the latest run that covers the sweep's
// place on top of a heap.
void settle_runs(Changes& c) {
    std::vector<size_t> order(c.runs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return c.runs[a].offset < c.runs[b].offset; });
    std::priority_queue<size_t> covering; // runs begun, by the order they came in
    Changes settled{};
    settled.rows_end = c.rows_end;
    settled.out_of_order = c.out_of_order;
    settled.bytes.reserve(c.bytes.size()); // at most all, at once rather than doubling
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
            const uint8_t* from = c.bytes.data() + top.start + (pos - top.offset);
            settled.bytes.insert(settled.bytes.end(), from, from + (to - pos));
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

// Where the window that begins at run i's byte done ends: at the end of the last run
// bytes that lie within patch_window of that byte, so that the space after it is not read.
uint64_t window_end(const std::vector<Run>& runs, size_t i, size_t done) {
    uint64_t limit = runs[i].offset + done + patch_window;
    uint64_t end = 0;
    for (size_t k = i; k < runs.size() && runs[k].offset < limit; ++k)
        end = std::min(runs[k].offset + runs[k].len, limit);
    return end;
}

// Reads the runs back, once they are durable, a window at a time where runs lie: one read
// of what the window stores, then each run in it compared, a run longer than the window
// window by window. A read cut short in the space between two runs lost no run's bytes:
// the next window begins at the next run.
bool read_back_runs(PatchRun& run) {
    const Changes& c = run.changes;
    std::vector<uint8_t> back(patch_window);
    size_t i = 0, done = 0; // the run to compare next, and how many of its bytes compared
    while (i < c.runs.size()) {
        uint64_t base = c.runs[i].offset + done;
        uint64_t end = window_end(c.runs, i, done);
        int error = 0;
        uint64_t got = base + read_stored(run.file.fd, base, back.data(), end - base, &error);
        for (; i < c.runs.size() && c.runs[i].offset < end; ++i, done = 0) {
            const Run& r = c.runs[i];
            uint64_t from = r.offset + done, to = std::min(r.offset + r.len, end);
            uint64_t held = std::min(to, got); // the run's bytes read back in this window
            run.end.offset = r.offset;
            if (from < held && memcmp(back.data() + (from - base), c.bytes.data() + r.start + done,
                                      held - from) != 0) {
                run.end.reason = read_back_differs;
                return fail(run, PatchFailure::read_back);
            }
            if (to > got) {
                if (from > got) break; // cut short before this run: the next window reads it
                run.end.reason = error != 0 ? strerror(error) : read_back_short;
                return fail(run, PatchFailure::read_back);
            }
            if (to < r.offset + r.len) { // the rest of the run is the next window's
                done = to - r.offset;
                break;
            }
        }
    }
    return true;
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

// Before the first write: the space of every run's bytes that lie in a hole of the file
// is reserved, so that a full file system refuses the whole patch instead of the part of
// it that comes after the space ran out. Holes are found with SEEK_DATA and SEEK_HOLE,
// a stretch of data remembered for the runs that follow in it.
bool reserve_holes(PatchRun& run) {
    struct stat st;
    if (fstat(run.file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
    // Whole blocks, as holes are, so that blocks given back are freed; none past the last.
    const uint64_t block = st.st_blksize > 0 ? static_cast<uint64_t>(st.st_blksize) : 4096;
    const uint64_t blocks_end = (run.file.length + block - 1) / block * block;
    uint64_t data_from = 0, data_to = 0; // a stretch known to hold data
    std::vector<std::pair<uint64_t, uint64_t>> reserved;
    for (const Run& r : run.changes.runs) {
        for (uint64_t pos = r.offset, end = r.offset + r.len; pos < end;) {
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

// A write that failed midway: what was written before it is made durable, and the end
// tells which bytes those are.
bool fail_midway(PatchRun& run, size_t failed_run, size_t done) {
    const Changes& c = run.changes;
    const Run& r = c.runs[failed_run];
    run.end.offset = r.offset + done;
    uint64_t written = done;
    for (size_t i = 0; i < failed_run; ++i) written += c.runs[i].len;
    run.end.written = written;
    if (written > 0) {
        run.end.written_from = c.runs[0].offset;
        run.end.written_to = done > 0
                                 ? r.offset + done - 1
                                 : c.runs[failed_run - 1].offset + c.runs[failed_run - 1].len - 1;
        const char* why = nullptr;
        if (!sync_writes(run.file.fd, &why)) run.end.unsynced = why;
    }
    return fail(run, PatchFailure::write);
}

// Reserves the holes' space, writes every run, makes them durable at once, and reads them
// back.
bool write_changes(PatchRun& run) {
    const Changes& c = run.changes;
    int fd = run.file.fd;
    if (c.runs.empty()) return true;
    if (!reserve_holes(run)) return false;
    for (size_t i = 0; i < c.runs.size(); ++i) {
        const Run& r = c.runs[i];
        size_t done = 0;
        if (!put_at(fd, r.offset, c.bytes.data() + r.start, r.len, &run.end.reason, &done))
            return fail_midway(run, i, done);
    }
    if (!sync_writes(fd, &run.end.reason)) return fail(run, PatchFailure::sync);
    return read_back_runs(run);
}

} // namespace

PatchEnd patch_file(int fd, int input) {
    PatchRun run{};
    run.file.fd = fd;
    run.file.length = file_length(fd);
    run.file.bytes.resize(patch_window);
    if (!read_dump(run, input)) return run.end;
    if (run.changes.out_of_order) settle_runs(run.changes);
    write_changes(run);
    return run.end;
}
