#include "range_write.h"

#include "editor_state.h"
#include "file_io.h"
#include "pane_geometry.h"

#include <cerrno>
#include <cstring>
#include <vector>

uint64_t range_block = 16 << 20;

// A range write's buffers, kept for the next: the fill's bytes repeated over a block (and
// one pattern more, to start anywhere in it), and the bytes a block reads back.
static std::vector<uint8_t> fill_run;
static std::vector<uint8_t> read_back;

bool marked_range(uint64_t* first, uint64_t* len) {
    if (!ed.mark_set) return false;
    PanePlace p = ed.prompt_depth > 0 ? editing_place() : cursor_place();
    uint64_t cursor = ed.sector_offset + static_cast<uint64_t>(p.index);
    *first = cursor < ed.mark_offset ? cursor : ed.mark_offset;
    *len = (cursor < ed.mark_offset ? ed.mark_offset : cursor) - *first + 1;
    return true;
}

static bool refused(RangeWrite& w, const char* reason) {
    w.reason = reason;
    return false;
}

bool begin_range_write(RangeWrite& w) {
    w.done = w.unsure = w.others = 0;
    w.reason = "";
    if (ed.access_mark != ' ') return refused(w, "the file is open read-only");
    if (w.start > ed.file_size || w.len > ed.file_size - w.start)
        return refused(w, "the range runs past the end of the file");
    FileIdentity now = file_identity(ed.cur_file);
    if (!now.known) return refused(w, strerror(errno));
    if (now.device != ed.file_device || now.inode != ed.file_inode)
        return refused(w, "the file is not the one opened");
    FileIdentity named = path_identity(ed.file_path);
    if (!named.known || named.device != now.device || named.inode != now.inode)
        return refused(w, "the file's name leads to another file now");
    if (now.length != ed.file_size)
        return refused(w, "the file's length changed since it was opened");
    if (now.locked) return refused(w, "the file is immutable or append-only");
    if (w.pattern != nullptr) {
        fill_run.resize(range_block + w.pattern_len);
        for (size_t i = 0; i < fill_run.size(); ++i) fill_run[i] = w.pattern[i % w.pattern_len];
    }
    read_back.resize(range_block);
    if (w.record != nullptr) {
        w.record->offset = w.start;
        w.record->before.clear();
        w.record->after.clear();
    }
    return true;
}

// The bytes of the block at w.done, n long, that go out.
static const uint8_t* block_bytes(const RangeWrite& w) {
    if (w.pattern != nullptr) return fill_run.data() + w.done % w.pattern_len;
    return w.bytes + w.done;
}

// Makes the block of n bytes at pos durable and compares what the file stores with out,
// where want (when given) says which bytes were written.
static bool check_block(RangeWrite& w, uint64_t pos, const uint8_t* out, size_t n,
                        const uint8_t* want) {
    if (!sync_writes(ed.cur_file, &w.reason)) return false;
    int error = 0;
    if (read_stored(ed.cur_file, pos, read_back.data(), n, &error) != n) {
        w.reason = error != 0 ? strerror(error) : read_back_short;
        return false;
    }
    bool same = true;
    if (want == nullptr)
        same = memcmp(read_back.data(), out, n) == 0;
    else
        for (size_t i = 0; i < n && same; ++i) same = !want[i] || read_back[i] == out[i];
    if (!same) w.reason = read_back_differs;
    return same;
}

// A fill's or a paste's block: every byte of it goes out.
static bool write_whole_block(RangeWrite& w, uint64_t pos, size_t n) {
    const uint8_t* out = block_bytes(w);
    if (w.record != nullptr) {
        std::vector<uint8_t>& before = w.record->before;
        size_t had = before.size();
        before.resize(had + n);
        int error = 0;
        if (read_at(ed.cur_file, pos, before.data() + had, n, &error) != n) {
            w.reason = error != 0 ? strerror(error) : file_shrank;
            return false;
        }
        w.record->after.insert(w.record->after.end(), out, out + n);
    }
    size_t taken = 0;
    if (!put_at(ed.cur_file, pos, out, n, &w.reason, &taken)) {
        w.unsure = taken;
        return false;
    }
    w.unsure = n;
    if (!check_block(w, pos, out, n, nullptr)) return false;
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
    if (read_at(ed.cur_file, pos, now.data(), n, &error) != n) {
        w.reason = error != 0 ? strerror(error) : file_shrank;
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
        if (!put_at(ed.cur_file, pos + i, back + i, end - i, &w.reason, &taken)) {
            w.unsure = i + taken;
            return false;
        }
        w.unsure = end;
        i = end;
    }
    if (w.unsure == 0) return true; // nothing written in this block
    w.unsure = n;
    if (!check_block(w, pos, back, n, want.data())) return false;
    w.unsure = 0;
    return true;
}

bool write_range_block(RangeWrite& w) {
    uint64_t pos = w.start + w.done;
    size_t n = static_cast<size_t>(w.len - w.done < range_block ? w.len - w.done : range_block);
    bool written =
        w.expected != nullptr ? write_back_block(w, pos, n) : write_whole_block(w, pos, n);
    if (written) w.done += n;
    return written;
}
