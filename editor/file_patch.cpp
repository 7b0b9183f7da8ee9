// The input is streamed, a line at a time, and only the bytes that differ from the file
// are kept, as runs in the order the rows came: a dump as quillmor d or xxd writes it,
// in rising offsets, costs memory for its changes only, and the file is read for the
// comparison in large windows, front to back.
#include "file_patch.h"

#include "dump_patch.h"
#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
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

// A run of bytes to write: len new bytes at offset, taken from the runs' byte store.
struct Run {
    uint64_t offset;
    size_t start; // where in Changes::bytes its bytes begin
    size_t len;
};

// The bytes to write, gathered from the rows.
struct Changes {
    std::vector<uint8_t> bytes; // the bytes of every run, one run after the other
    std::vector<Run> runs;      // in the order of the rows
    uint64_t rows_end;          // one past the last offset any row so far has given
    bool out_of_order;          // a row began before rows_end: runs may overlap
};

void add_byte(Changes& c, uint64_t pos, uint8_t b) {
    if (c.runs.empty() || c.runs.back().offset + c.runs.back().len != pos)
        c.runs.push_back({pos, c.bytes.size(), 0});
    c.bytes.push_back(b);
    ++c.runs.back().len;
}

// A dump read so far: what the lines have said.
struct PatchRun {
    FileWindow file;
    Changes changes;
    bool sized;         // a File: line has given the dumped file's size
    uint64_t dump_size; // that size: 00 bytes at or past it are the dump's filler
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

// One row's bytes: the dump's filler dropped, the end of the file checked, and, while the
// rows come in rising offsets, the bytes the file already holds dropped too. A row that
// goes back keeps all its bytes, so that it overrides what came before.
bool take_row(PatchRun& run, uint64_t line, uint64_t offset, const uint8_t* bytes, size_t n) {
    if (n == 0) return true;
    Changes& c = run.changes;
    bool in_order = offset >= c.rows_end;
    if (offset > UINT64_MAX - (n - 1)) { // a row that would run past 2^64 ends in no file
        run.end.line = line;
        run.end.offset = offset;
        run.end.size = run.file.length;
        return fail(run, PatchFailure::past_end);
    }
    uint64_t last = offset + (n - 1);
    c.rows_end = std::max(c.rows_end, last == UINT64_MAX ? last : last + 1);
    if (!in_order) c.out_of_order = true;
    for (size_t i = 0; i < n; ++i) {
        uint64_t pos = offset + i;
        if (run.sized && pos >= run.dump_size && bytes[i] == 0) continue;
        if (pos >= run.file.length) {
            run.end.line = line;
            run.end.offset = pos;
            run.end.size = run.file.length;
            return fail(run, PatchFailure::past_end);
        }
        if (in_order) {
            uint8_t now = 0;
            if (!file_byte(run.file, pos, &now)) return fail_reading(run);
            if (now == bytes[i]) continue;
        }
        add_byte(c, pos, bytes[i]);
    }
    return true;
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
        if (d.kind == DumpLineKind::size) {
            run.sized = true;
            run.dump_size = d.size;
        }
        if (d.kind == DumpLineKind::bytes && !take_row(run, line, d.offset, row.data(), d.count))
            return false;
    }
}

// Rows that went back over others: the last row to give an offset decides its byte, and
// of those only the bytes the file does not already hold remain, in rising offsets.
bool settle_overlaps(PatchRun& run) {
    Changes& c = run.changes;
    std::vector<std::pair<uint64_t, uint8_t>> given;
    given.reserve(c.bytes.size());
    for (const Run& r : c.runs)
        for (size_t i = 0; i < r.len; ++i) given.emplace_back(r.offset + i, c.bytes[r.start + i]);
    std::stable_sort(given.begin(), given.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Changes settled{};
    for (size_t i = 0; i < given.size(); ++i) {
        if (i + 1 < given.size() && given[i + 1].first == given[i].first) continue;
        uint8_t now = 0;
        if (!file_byte(run.file, given[i].first, &now)) return fail_reading(run);
        if (now != given[i].second) add_byte(settled, given[i].first, given[i].second);
    }
    c = std::move(settled);
    return true;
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
                return fail(run, PatchFailure::write);
            }
            if (to > got) {
                if (from > got) break; // cut short before this run: the next window reads it
                run.end.reason = error != 0 ? strerror(error) : read_back_short;
                return fail(run, PatchFailure::write);
            }
            if (to < r.offset + r.len) { // the rest of the run is the next window's
                done = to - r.offset;
                break;
            }
        }
    }
    return true;
}

// Writes every run, makes them durable at once, and reads them back.
bool write_changes(PatchRun& run) {
    const Changes& c = run.changes;
    int fd = run.file.fd;
    for (const Run& r : c.runs) {
        run.end.offset = r.offset;
        if (!put_at(fd, r.offset, c.bytes.data() + r.start, r.len, &run.end.reason))
            return fail(run, PatchFailure::write);
    }
    if (c.runs.empty()) return true;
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
    if (run.changes.out_of_order && !settle_overlaps(run)) return run.end;
    write_changes(run);
    return run.end;
}
