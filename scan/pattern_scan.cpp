// The backward scan and the scan without case. Each reads the file in aligned pieces of
// search_read_size bytes, forward or from the end down, and carries the pattern's length
// less one bytes of a piece to the next, so that a match across two pieces is found.
// A candidate start is one whose first and last bytes match (a letter in either case
// when folding); the vector loops test 64 starts at a time, the whole pattern is
// compared only at candidates.

#include "pattern_scan.h"

#include "exact_scan.h"
#include "file_io.h"
#include "scan_limits.h"
#include "vector_width.h"

#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

static bool is_ascii_letter(uint8_t b) {
    uint8_t lower = b | 0x20;
    return lower >= 'a' && lower <= 'z';
}

// One byte of the pattern as the scan tests it: (file byte | mask) == value. The mask
// is 20h for a letter when folding, since the two cases differ only in that bit.
struct Anchor {
    size_t at; // its place in the pattern
    uint8_t value, mask;
};

struct Needle {
    const uint8_t* bytes;
    size_t n;
    bool fold;
    bool all_zero; // a hole matches it
    Anchor first, last;
};

static Anchor anchor_at(const SearchPattern& p, size_t at) {
    uint8_t mask = p.fold && is_ascii_letter(p.bytes[at]) ? 0x20 : 0;
    return {at, static_cast<uint8_t>(p.bytes[at] | mask), mask};
}

static Needle needle_of(const SearchPattern& p) {
    bool all_zero = true;
    for (size_t i = 0; i < p.n; ++i) all_zero = all_zero && p.bytes[i] == 0;
    return {p.bytes, p.n, p.fold, all_zero, anchor_at(p, 0), anchor_at(p, p.n - 1)};
}

static bool whole_match(const uint8_t* at, const Needle& nd) {
    if (!nd.fold) return memcmp(at, nd.bytes, nd.n) == 0;
    for (size_t i = 0; i < nd.n; ++i) {
        uint8_t b = at[i], p = nd.bytes[i];
        if (b != p && !(is_ascii_letter(p) && (b ^ 0x20) == p)) return false;
    }
    return true;
}

static bool matches_at(const uint8_t* at, const Needle& nd) {
    return (at[nd.first.at] | nd.first.mask) == nd.first.value &&
           (at[nd.last.at] | nd.last.mask) == nd.last.value && whole_match(at, nd);
}

static bool scan_with_avx2 = processor_has_avx2();

#if defined(__x86_64__)
struct Lanes {
    __m256i first_value, first_mask, last_value, last_mask;
};

__attribute__((target("avx2"))) static Lanes lanes_of(const Needle& nd) {
    return {_mm256_set1_epi8(static_cast<char>(nd.first.value)),
            _mm256_set1_epi8(static_cast<char>(nd.first.mask)),
            _mm256_set1_epi8(static_cast<char>(nd.last.value)),
            _mm256_set1_epi8(static_cast<char>(nd.last.mask))};
}

// A bit for each of the 32 starts from at on whose first and last bytes match.
__attribute__((target("avx2"))) static inline unsigned
candidates(const uint8_t* at, const Needle& nd, const Lanes& l) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + nd.first.at));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + nd.last.at));
    __m256i a = _mm256_cmpeq_epi8(_mm256_or_si256(x, l.first_mask), l.first_value);
    __m256i b = _mm256_cmpeq_epi8(_mm256_or_si256(y, l.last_mask), l.last_value);
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(a, b)));
}

// The first match among the first starts of block, 64 at a time; null with *done the
// first start not looked at.
__attribute__((target("avx2"))) static const uint8_t*
first_avx2(const uint8_t* block, size_t starts, const Needle& nd, size_t* done) {
    const Lanes l = lanes_of(nd);
    size_t i = 0;
    for (; i + 64 <= starts; i += 64) {
        unsigned low = candidates(block + i, nd, l), high = candidates(block + i + 32, nd, l);
        if ((low | high) == 0) continue;
        for (; low != 0; low &= low - 1)
            if (whole_match(block + i + __builtin_ctz(low), nd))
                return block + i + __builtin_ctz(low);
        for (; high != 0; high &= high - 1)
            if (whole_match(block + i + 32 + __builtin_ctz(high), nd))
                return block + i + 32 + __builtin_ctz(high);
    }
    *done = i;
    return nullptr;
}

// The highest set bit's place in a nonzero mask.
static inline unsigned top_bit(unsigned mask) {
    return 31u - static_cast<unsigned>(__builtin_clz(mask));
}

// The last match among the starts of block below starts, 64 at a time from the top;
// null with *left the number of starts not looked at (those from 0 on).
__attribute__((target("avx2"))) static const uint8_t* last_avx2(const uint8_t* block, size_t starts,
                                                                const Needle& nd, size_t* left) {
    const Lanes l = lanes_of(nd);
    size_t i = starts;
    for (; i >= 64; i -= 64) {
        const uint8_t* at = block + i - 64;
        unsigned low = candidates(at, nd, l), high = candidates(at + 32, nd, l);
        if ((low | high) == 0) continue;
        for (; high != 0; high &= ~(1u << top_bit(high)))
            if (whole_match(at + 32 + top_bit(high), nd)) return at + 32 + top_bit(high);
        for (; low != 0; low &= ~(1u << top_bit(low)))
            if (whole_match(at + top_bit(low), nd)) return at + top_bit(low);
    }
    *left = i;
    return nullptr;
}
#endif

bool use_search_scan_avx2(bool wanted) {
    return choose_avx2(scan_with_avx2, wanted);
}

// The first (or with backward the last) match in block, whose have bytes all may be read.
static const uint8_t* find_in_block(const uint8_t* block, size_t have, const Needle& nd,
                                    bool backward) {
    if (have < nd.n) return nullptr;
    size_t starts = have - nd.n + 1;
    if (!backward) {
        size_t done = 0;
#if defined(__x86_64__)
        if (scan_with_avx2)
            if (const uint8_t* m = first_avx2(block, starts, nd, &done)) return m;
#endif
        for (size_t i = done; i < starts; ++i)
            if (matches_at(block + i, nd)) return block + i;
        return nullptr;
    }
    size_t left = starts;
#if defined(__x86_64__)
    if (scan_with_avx2)
        if (const uint8_t* m = last_avx2(block, starts, nd, &left)) return m;
#endif
    for (size_t i = left; i-- > 0;)
        if (matches_at(block + i, nd)) return block + i;
    return nullptr;
}

// The read buffer: a page in front for the bytes carried into a forward piece, then the
// piece (each read landing at its place in a page), then room for the bytes carried
// behind a backward one.
constexpr size_t scan_page = 4096;
constexpr size_t carry_room = max_pattern_len;
alignas(scan_page) static uint8_t scan_area[scan_page + search_read_size + carry_room];
static uint8_t* const scan_read = scan_area + scan_page;

// Where the file's data lie, as last asked: a hole from pos to start, data to end.
struct KnownData {
    uint64_t pos, start, end;
};

// Whether the file's bytes from lo up to hi lie wholly in a hole (zeros, not read).
static bool in_hole(int fd, uint64_t lo, uint64_t hi, KnownData* known) {
    if (lo < known->pos || lo >= known->end) {
        DataStretch d = data_from(fd, lo);
        *known = {lo, d.start, d.end};
    }
    return lo < known->start && hi <= known->start;
}

// The bytes of a piece of want bytes at lo, into at: read, or zeros for a piece in a
// hole, of which a pattern with a byte other than zero needs only the n - 1 at the side
// of the carried bytes. Returns how many the buffer holds; a short read gives *failure.
static size_t piece_bytes(int fd, uint64_t lo, size_t want, uint8_t* at, const Needle& nd,
                          KnownData* known, int* failure) {
    if (!in_hole(fd, lo, lo + want, known)) return read_at(fd, lo, at, want, failure);
    size_t shown = nd.all_zero || want < nd.n - 1 ? want : nd.n - 1;
    memset(at, 0, shown);
    return shown;
}

static bool scan_forward(int fd, uint64_t start, uint64_t end, const Needle& nd, uint64_t* hit,
                         int* error) {
    size_t keep = 0; // bytes carried in front of the piece
    KnownData known{0, 0, 0};
    for (uint64_t lo = start; lo < end;) {
        uint64_t piece_end = lo - lo % search_read_size + search_read_size;
        uint64_t hi = piece_end < end ? piece_end : end;
        size_t want = static_cast<size_t>(hi - lo);
        uint8_t* at = scan_read + lo % scan_page;
        int failure = 0;
        size_t shown = piece_bytes(fd, lo, want, at, nd, &known, &failure);
        bool hole = shown < want && failure == 0 && in_hole(fd, lo, hi, &known);
        uint8_t* block = at - keep;
        size_t have = keep + shown;
        if (const uint8_t* m = find_in_block(block, have, nd, false)) {
            *hit = lo - keep + static_cast<uint64_t>(m - block);
            return true;
        }
        if (failure != 0) *error = failure;
        if (shown < want && !hole) return false; // the end came early, or a read failed
        keep = have < nd.n - 1 ? have : nd.n - 1;
        memmove(scan_read - keep, block + have - keep, keep);
        lo = hi;
    }
    return false;
}

static bool scan_backward(int fd, uint64_t start, uint64_t end, const Needle& nd, uint64_t* hit,
                          int* error) {
    uint8_t carry[carry_room]; // the first bytes of the piece above
    size_t keep = 0;
    KnownData known{0, 0, 0};
    for (uint64_t hi = end; hi > start;) {
        uint64_t piece_start = (hi - 1) - (hi - 1) % search_read_size;
        uint64_t lo = piece_start > start ? piece_start : start;
        size_t want = static_cast<size_t>(hi - lo);
        uint8_t* at = scan_read + lo % scan_page;
        int failure = 0;
        size_t shown = piece_bytes(fd, lo, want, at, nd, &known, &failure);
        if (failure != 0) {
            *error = failure;
            return false;
        }
        size_t skipped = 0; // zeros of a hole in front of what the buffer holds
        if (shown < want && in_hole(fd, lo, hi, &known))
            skipped = want - shown;
        else if (shown < want)
            keep = 0; // the file ends early: nothing lies above what was read
        memcpy(at + shown, carry, keep);
        size_t have = shown + keep;
        if (const uint8_t* m = find_in_block(at, have, nd, true)) {
            *hit = lo + skipped + static_cast<uint64_t>(m - at);
            return true;
        }
        keep = have < nd.n - 1 ? have : nd.n - 1;
        memcpy(carry, at, keep);
        hi = lo;
    }
    return false;
}

bool find_pattern_in_file(int fd, uint64_t start, uint64_t end, SearchPattern pattern,
                          bool backward, uint64_t* hit, int* error) {
    if (!backward && !pattern.fold)
        return find_in_file(fd, start, end, pattern.bytes, pattern.n, hit, error);
    if (error != nullptr) *error = 0;
    if (pattern.n == 0 || pattern.n > carry_room || start >= end || end - start < pattern.n)
        return false;
    Needle nd = needle_of(pattern);
    int failure = 0;
    bool found = backward ? scan_backward(fd, start, end, nd, hit, &failure)
                          : scan_forward(fd, start, end, nd, hit, &failure);
    if (error != nullptr) *error = failure;
    return found;
}
