#include "range_write.h"

#include "editor_state.h"
#include "file_io.h"
#include "pane_geometry.h"
#include "scan_limits.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

uint64_t range_block = 16 << 20;

// A block goes out, and is read back, in pieces of this size: small enough that the bytes
// stay in the processor's cache between the copy into the file and the compare, which
// costs several times less than streaming a whole block through memory each way.
constexpr size_t range_piece = 1 << 20;

// A range write's buffers, kept for the next: the fill's bytes repeated over a piece (and
// one pattern more, to start anywhere in it), and the bytes a piece reads back.
// How many threads read a block back at once: the copy out of the system's cache is what
// a read-back costs, and several processors copy faster than one. The writes themselves
// go one after the other, as the file system takes them anyway.
constexpr unsigned max_readers = 4;

// Both page-aligned, as the file's pages are: the system copies several times slower from
// or into a place a few bytes past a page's start.
alignas(4096) static uint8_t fill_run[range_piece + max_pattern_len];
alignas(4096) static uint8_t read_back[max_readers][range_piece];

bool marked_range(uint64_t* first, uint64_t* len) {
    if (!ed.mark.set) return false;
    PanePlace p = ed.prompt.depth > 0 ? editing_place() : cursor_place();
    uint64_t cursor = ed.window.offset + static_cast<uint64_t>(p.index);
    *first = cursor < ed.mark.offset ? cursor : ed.mark.offset;
    *len = (cursor < ed.mark.offset ? ed.mark.offset : cursor) - *first + 1;
    return true;
}

void set_mark(uint64_t offset) {
    ed.mark.set = 1;
    ed.mark.offset = offset;
}

void drop_mark() {
    ed.mark.set = 0;
}

static bool refused(RangeWrite& w, const char* reason) {
    w.reason = reason;
    return false;
}

bool begin_range_write(RangeWrite& w) {
    w.done = w.unsure = w.others = 0;
    w.reason = "";
    if (ed.file.access_mark != ' ') return refused(w, "the file is open read-only");
    if (w.start > ed.file.size || w.len > ed.file.size - w.start)
        return refused(w, "the range runs past the end of the file");
    FileIdentity now = file_identity(ed.file.fd);
    if (!now.known) return refused(w, strerror(errno));
    if (now.device != ed.file.device || now.inode != ed.file.inode)
        return refused(w, "the file is not the one opened");
    FileIdentity named = path_identity(ed.file.path);
    if (!named.known || named.device != now.device || named.inode != now.inode)
        return refused(w, "the file's name leads to another file now");
    if (now.length != ed.file.size)
        return refused(w, "the file's length changed since it was opened");
    if (now.locked) return refused(w, "the file is immutable or append-only");
    if (w.pattern != nullptr) {
        // A list is read into a pattern buffer, which holds no more than max_pattern_len.
        if (w.pattern_len > max_pattern_len) w.pattern_len = max_pattern_len;
        for (size_t i = 0; i < range_piece + w.pattern_len; ++i)
            fill_run[i] = w.pattern[i % w.pattern_len];
    }
    if (w.record != nullptr) {
        w.record->offset = w.start;
        w.record->before.clear();
        w.record->after.clear();
    }
    return true;
}

// The bytes that go out at place at of the block at w.done, as many as a piece holds.
static const uint8_t* piece_bytes(const RangeWrite& w, size_t at) {
    if (w.pattern != nullptr) return fill_run + (w.done + at) % w.pattern_len;
    return w.bytes + w.done + at;
}

static size_t piece_at(size_t at, size_t n) {
    return n - at < range_piece ? n - at : range_piece;
}

// What one reader found of its share of a block's pieces: the first place where the file
// does not hold what went out (none: UINT64_MAX), and why.
struct ReadBack {
    uint64_t failed_at = UINT64_MAX;
    const char* reason = nullptr;
};

// Compares the pieces first, first + step, ... of the block of n bytes at pos with what
// went out, into buffer.
static void read_back_pieces(const RangeWrite& w, uint64_t pos, size_t n, const uint8_t* out,
                             const uint8_t* want, size_t first, size_t step, uint8_t* buffer,
                             ReadBack* found) {
    for (size_t at = first * range_piece; at < n; at += step * range_piece) {
        size_t m = piece_at(at, n);
        int error = 0;
        if (read_stored(ed.file.fd, pos + at, buffer, m, &error) != m) {
            *found = {at, error != 0 ? strerror(error) : read_back_short};
            return;
        }
        const uint8_t* sent = out != nullptr ? out + at : piece_bytes(w, at);
        bool same = true;
        if (want == nullptr)
            same = memcmp(buffer, sent, m) == 0;
        else
            for (size_t i = 0; i < m && same; ++i) same = !want[at + i] || buffer[i] == sent[i];
        if (!same) {
            *found = {at, read_back_differs};
            return;
        }
    }
}

// Makes the block of n bytes at pos durable and compares what the file stores with what
// went out: out, or the bytes piece_bytes gives when out is null; want (when given) says
// which bytes were written. The pieces are read back by up to max_readers threads.
static bool check_block(RangeWrite& w, uint64_t pos, size_t n, const uint8_t* out,
                        const uint8_t* want) {
    if (!sync_writes(ed.file.fd, &w.reason)) return false;
    size_t pieces = (n + range_piece - 1) / range_piece;
    unsigned cores = std::thread::hardware_concurrency();
    size_t readers = std::min<size_t>({pieces, max_readers, cores > 0 ? cores : 1});
    ReadBack found[max_readers];
    std::vector<std::thread> helpers;
    for (size_t r = 1; r < readers; ++r)
        helpers.emplace_back(read_back_pieces, std::cref(w), pos, n, out, want, r, readers,
                             read_back[r], &found[r]);
    read_back_pieces(w, pos, n, out, want, 0, readers, read_back[0], &found[0]);
    for (std::thread& t : helpers) t.join();
    const ReadBack* first = &found[0];
    for (size_t r = 1; r < readers; ++r)
        if (found[r].failed_at < first->failed_at) first = &found[r];
    if (first->reason == nullptr) return true;
    w.reason = first->reason;
    return false;
}

// An operation's block: its bytes read, changed and written, synced and read back. The
// bytes read are the record's before, when there is a record.
static bool write_operated_block(RangeWrite& w, uint64_t pos, size_t n) {
    static std::vector<uint8_t> read_now, changed; // kept for the next block
    std::vector<uint8_t>& before = w.record != nullptr ? w.record->before : read_now;
    size_t had = w.record != nullptr ? before.size() : 0;
    before.resize(had + n);
    int error = 0;
    if (read_at(ed.file.fd, pos, before.data() + had, n, &error) != n) {
        w.reason = error != 0 ? strerror(error) : file_shrank;
        return false;
    }
    changed.assign(before.begin() + static_cast<long>(had), before.end());
    apply_operation(*w.operation, changed.data(), n, w.done);
    if (w.record != nullptr)
        w.record->after.insert(w.record->after.end(), changed.begin(), changed.end());
    for (size_t at = 0; at < n; at += piece_at(at, n)) {
        size_t taken = 0;
        if (!put_at(ed.file.fd, pos + at, changed.data() + at, piece_at(at, n), &w.reason,
                    &taken)) {
            w.unsure = at + taken;
            return false;
        }
    }
    w.unsure = n;
    if (!check_block(w, pos, n, changed.data(), nullptr)) return false;
    w.unsure = 0;
    return true;
}

// A fill's or a paste's block: every byte of it goes out.
static bool write_whole_block(RangeWrite& w, uint64_t pos, size_t n) {
    if (w.record != nullptr) {
        std::vector<uint8_t>& before = w.record->before;
        size_t had = before.size();
        before.resize(had + n);
        int error = 0;
        if (read_at(ed.file.fd, pos, before.data() + had, n, &error) != n) {
            w.reason = error != 0 ? strerror(error) : range_shrank;
            return false;
        }
        for (size_t at = 0; at < n; at += piece_at(at, n)) {
            const uint8_t* out = piece_bytes(w, at);
            w.record->after.insert(w.record->after.end(), out, out + piece_at(at, n));
        }
    }
    for (size_t at = 0; at < n; at += piece_at(at, n)) {
        size_t taken = 0;
        if (!put_at(ed.file.fd, pos + at, piece_bytes(w, at), piece_at(at, n), &w.reason, &taken)) {
            w.unsure = at + taken;
            return false;
        }
    }
    w.unsure = n;
    if (!check_block(w, pos, n, nullptr, nullptr)) return false;
    w.unsure = 0;
    return true;
}

// An undo's block: a byte goes back to what it was only where it still holds what the
// undone write left; one that holds something else is another writer's and stays.
static bool write_back_block(RangeWrite& w, uint64_t pos, size_t n) {
    const uint8_t* back = w.bytes + w.done;
    const uint8_t* left = w.expected + w.done;
    std::vector<uint8_t> now(n), want(n, 0);
    int error = 0;
    if (read_at(ed.file.fd, pos, now.data(), n, &error) != n) {
        w.reason = error != 0 ? strerror(error) : range_shrank;
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (back[i] == left[i] || now[i] == back[i]) continue; // nothing to take back
        if (now[i] != left[i]) {
            if (w.others++ == 0) w.first_other = pos + i;
            w.last_other = pos + i;
            continue;
        }
        want[i] = 1;
    }
    for (size_t i = 0; i < n;) {
        if (!want[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && want[end]) ++end;
        size_t taken = 0;
        if (!put_at(ed.file.fd, pos + i, back + i, end - i, &w.reason, &taken)) {
            w.unsure = i + taken;
            return false;
        }
        w.unsure = end;
        i = end;
    }
    if (w.unsure == 0) return true; // nothing written in this block
    w.unsure = n;
    if (!check_block(w, pos, n, back, want.data())) return false;
    w.unsure = 0;
    return true;
}

bool write_range_block(RangeWrite& w) {
    uint64_t pos = w.start + w.done;
    size_t n = static_cast<size_t>(w.len - w.done < range_block ? w.len - w.done : range_block);
    bool written = false;
    if (w.operation != nullptr) {
        size_t group = operation_group(w.operation->op); // a block holds whole groups
        n = n >= group ? n - n % group : group;
        written = write_operated_block(w, pos, n);
    } else {
        written =
            w.expected != nullptr ? write_back_block(w, pos, n) : write_whole_block(w, pos, n);
    }
    if (written) w.done += n;
    if (w.reason == file_shrank) w.reason = range_shrank; // the end that was not there
    return written;
}
