// The changes are written in blocks: those close together in one write, the file's own
// bytes between them read right before it, so that a dump that changes every other byte
// costs a write a MiB and not one a byte. A block whose write fails, or whose bytes
// cannot be read first, has its stretches of new bytes written one by one, so that a
// failure is told at its own stretch. The space of new bytes in holes is reserved before
// the first write, and the writes are made durable at once and read back. The change
// list comes settled, in rising, separate runs; nothing here reads the input.
#include "patch_writes.h"

#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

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

} // namespace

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
