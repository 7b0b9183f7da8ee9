// The forward and the backward scan of a stretch. A hole of the file is zeros, so neither
// reads one that is at least twice the pattern's length: of the starts inside it whose
// pattern lies wholly in the hole, all stand on nothing but zeros, and the scan looks
// at the one it meets first (the hole's first going forward, its last going backward)
// with n zeros; the hole's n - 1 bytes at the far side are carried to the next read.
// Shorter holes are read.

#include "piece_scan.h"

#include "file_io.h"

#include <cstring>

static bool skippable(const DataRun& run, uint64_t from, uint64_t to, size_t n) {
    return run.hole && to - from >= 2 * n;
}

static bool scan_forward(int fd, uint64_t lo, uint64_t hi, const Needle& nd, const DataMap& map,
                         uint8_t* buffer, uint64_t* hit, int* error) {
    const size_t n = nd.n;
    uint8_t* const base = buffer + scan_page; // a read lands at its place in the page here
    size_t keep = 0;                          // bytes carried in front of the next read
    for (uint64_t pos = lo; pos < hi;) {
        DataRun run = run_at(map, pos);
        uint64_t run_end = run.end < hi ? run.end : hi;
        bool hole = skippable(run, pos, run_end, n);
        size_t lead = static_cast<size_t>(pos % scan_page);
        uint8_t* at = base + lead;
        uint64_t block_end = pos - lead + search_read_size;
        size_t want =
            hole ? n : static_cast<size_t>((run_end < block_end ? run_end : block_end) - pos);
        int failure = 0;
        size_t got = want;
        if (hole)
            memset(at, 0, n);
        else
            got = read_at(fd, pos, at, want, &failure);
        uint8_t* block = at - keep;
        size_t have = keep + got;
        if (const uint8_t* m = first_match(block, have, nd)) {
            *hit = pos - keep + static_cast<uint64_t>(m - block);
            return true;
        }
        if (failure != 0) {
            *error = failure;
            return false;
        }
        if (got < want) return false; // the file ended early
        uint64_t next = hole ? run_end : pos + got;
        keep = have < n - 1 ? have : n - 1;
        memmove(base + next % scan_page - keep, block + have - keep, keep);
        pos = next;
    }
    return false;
}

static bool scan_backward(int fd, uint64_t lo, uint64_t hi, const Needle& nd, const DataMap& map,
                          uint8_t* buffer, uint64_t* hit, int* error) {
    const size_t n = nd.n;
    uint8_t* const base = buffer + scan_page;
    uint8_t carry[max_pattern_len]; // the first bytes of the read above
    size_t keep = 0;
    for (uint64_t top = hi; top > lo;) {
        DataRun run = run_at(map, top - 1);
        uint64_t run_begin = run.begin > lo ? run.begin : lo;
        bool hole = skippable(run, run_begin, top, n);
        uint64_t aligned = (top - 1) - (top - 1) % search_read_size;
        uint64_t from = hole ? top - n : aligned > run_begin ? aligned : run_begin;
        size_t want = static_cast<size_t>(top - from);
        uint8_t* at = base + from % scan_page;
        size_t got = want;
        if (hole) {
            memset(at, 0, n);
        } else {
            int failure = 0;
            got = read_at(fd, from, at, want, &failure);
            if (failure != 0) {
                *error = failure;
                return false;
            }
            if (got < want) keep = 0; // the file ends early: nothing lies above what was read
        }
        memcpy(at + got, carry, keep);
        size_t have = got + keep;
        if (const uint8_t* m = last_match(at, have, nd)) {
            *hit = from + static_cast<uint64_t>(m - at);
            return true;
        }
        keep = have < n - 1 ? have : n - 1;
        memcpy(carry, at, keep);
        top = hole ? run_begin : from;
    }
    return false;
}

bool scan_piece(int fd, uint64_t lo, uint64_t hi, const Needle& nd, bool backward,
                const DataMap& map, uint8_t* buffer, uint64_t* hit, int* error) {
    if (hi <= lo || hi - lo < nd.n) return false;
    return backward ? scan_backward(fd, lo, hi, nd, map, buffer, hit, error)
                    : scan_forward(fd, lo, hi, nd, map, buffer, hit, error);
}
