// The scan of the file for a pattern: large reads, each searched with vector compares of
// two chosen bytes of the pattern before the whole is compared; a match that runs across
// a read's end is kept by carrying the read's last bytes into the next one, and a hole
// of the file is not read. It knows nothing of the screen or the keys.

#include "exact_scan.h"

#include "file_io.h"
#include "scan_limits.h"
#include "vector_width.h"

#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

// How common a byte is in the files people search, high for common: zeros, blanks,
// letters in the order of their frequency in English text, digits, line ends. Only the
// order counts; it picks the bytes of a pattern that the scan looks for first.
static int byte_commonness(uint8_t b) {
    static const char letters[] = "etaoinshrdlcumwfgypbvkjxqz";
    if (b == 0x00) return 255;
    if (b == ' ') return 250;
    if (b == 0xFF) return 200;
    if (b >= 'a' && b <= 'z') return 190 - static_cast<int>(strchr(letters, b) - letters);
    if (b >= 'A' && b <= 'Z')
        return 130 - static_cast<int>(strchr(letters, b - 'A' + 'a') - letters);
    if (b >= '0' && b <= '9') return 160;
    if (b == '\n' || b == '\r' || b == '\t') return 165;
    if (b > ' ' && b < 0x7F) return 100; // punctuation
    if (b < ' ') return 60;
    return 50;
}

// The two places of the pattern whose bytes every start must match before the whole
// pattern is compared: the rarest byte, and the rarest byte that differs from it, so
// that a pattern of common or repeated bytes (AAAABA in a file of As) still lets the
// scan skip. A pattern of one repeated byte uses its first and last places.
struct Anchors {
    size_t first, second; // places in the pattern
};

static Anchors choose_anchors(const uint8_t* pattern, size_t n) {
    size_t rare = 0;
    for (size_t i = 1; i < n; ++i)
        if (byte_commonness(pattern[i]) < byte_commonness(pattern[rare])) rare = i;
    size_t other = n; // none yet
    for (size_t i = 0; i < n; ++i)
        if (pattern[i] != pattern[rare] &&
            (other == n || byte_commonness(pattern[i]) < byte_commonness(pattern[other])))
            other = i;
    if (other == n) return {0, n - 1};
    return {rare, other};
}

// The earliest start from `from` on, below `to`, where the pattern stands in block (whose
// len bytes all may be read); the candidates are those whose two anchor bytes match.
static const uint8_t* check_starts(const uint8_t* block, size_t from, size_t to,
                                   const uint8_t* pattern, size_t n, Anchors an) {
    for (size_t i = from; i < to; ++i)
        if (block[i + an.first] == pattern[an.first] &&
            block[i + an.second] == pattern[an.second] && memcmp(block + i, pattern, n) == 0)
            return block + i;
    return nullptr;
}

// The candidates of 32 starts in a mask, lowest start first; the first whole match.
static const uint8_t* first_in_mask(const uint8_t* at, unsigned mask, const uint8_t* pattern,
                                    size_t n) {
    for (; mask != 0; mask &= mask - 1) {
        const uint8_t* m = at + __builtin_ctz(mask);
        if (memcmp(m, pattern, n) == 0) return m;
    }
    return nullptr;
}

#if defined(__x86_64__)
// 64 starts a time with AVX2, where the processor has it. Returns the first match, or
// null with *done the first start it did not look at.
__attribute__((target("avx2"))) static const uint8_t*
find_anchored_avx2(const uint8_t* block, size_t starts, const uint8_t* pattern, size_t n,
                   Anchors an, size_t* done) {
    const __m256i a = _mm256_set1_epi8(static_cast<char>(pattern[an.first]));
    const __m256i b = _mm256_set1_epi8(static_cast<char>(pattern[an.second]));
    const uint8_t* p1 = block + an.first;
    const uint8_t* p2 = block + an.second;
    size_t i = 0;
    for (; i + 64 <= starts; i += 64) {
        __m256i m0 = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1 + i)), a),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p2 + i)), b));
        __m256i m1 = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1 + i + 32)), a),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p2 + i + 32)),
                              b));
        if (_mm256_testz_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m0, m1))) continue;
        unsigned k0 = static_cast<unsigned>(_mm256_movemask_epi8(m0));
        if (const uint8_t* m = first_in_mask(block + i, k0, pattern, n)) return m;
        unsigned k1 = static_cast<unsigned>(_mm256_movemask_epi8(m1));
        if (const uint8_t* m = first_in_mask(block + i + 32, k1, pattern, n)) return m;
    }
    *done = i;
    return nullptr;
}

#endif

static bool scan_with_avx2 = processor_has_avx2();

#if defined(__SSE2__)
// 16 starts a time with SSE2, which every x86-64 processor has.
static const uint8_t* find_anchored_sse2(const uint8_t* block, size_t starts,
                                         const uint8_t* pattern, size_t n, Anchors an,
                                         size_t* done) {
    const __m128i a = _mm_set1_epi8(static_cast<char>(pattern[an.first]));
    const __m128i b = _mm_set1_epi8(static_cast<char>(pattern[an.second]));
    size_t i = 0;
    for (; i + 16 <= starts; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i + an.first));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i + an.second));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(y, b))));
        if (mask == 0) continue;
        if (const uint8_t* m = first_in_mask(block + i, mask, pattern, n)) return m;
    }
    *done = i;
    return nullptr;
}
#endif

// The first match in block (len bytes) of a pattern of n >= 2 bytes. Every candidate
// start has its whole pattern inside the block, so the vector loops read nothing past it.
static const uint8_t* find_anchored(const uint8_t* block, size_t len, const uint8_t* pattern,
                                    size_t n, Anchors an) {
    size_t starts = len - n + 1;
    size_t done = 0;
#if defined(__x86_64__)
    if (scan_with_avx2) {
        if (const uint8_t* m = find_anchored_avx2(block, starts, pattern, n, an, &done)) return m;
        return check_starts(block, done, starts, pattern, n, an);
    }
#endif
#if defined(__SSE2__)
    if (const uint8_t* m = find_anchored_sse2(block, starts, pattern, n, an, &done)) return m;
#endif
    return check_starts(block, done, starts, pattern, n, an);
}

bool use_search_vector_width(bool widest) {
    return choose_avx2(scan_with_avx2, widest);
}

// The read buffer. Each read lands at a page boundary (or, for a start inside a page, at
// the place in its page that the start has in the file's page), since the system copies
// several times slower into a place a few bytes past one; the pattern's length less one
// bytes carried over from the read before stand just in front of it.
constexpr size_t scan_page = 4096;
alignas(scan_page) static uint8_t scan_area[scan_page + search_read_size];
static uint8_t* const scan_read = scan_area + scan_page;

// A hole of the file is zeros, so the scan reads none of it: a start inside it whose
// pattern lies wholly in the hole stands on nothing but zeros, and the first of those
// starts, the hole's first byte, is looked at with the carried bytes in front of it and
// n zeros; the hole's last n - 1 bytes are carried into the read after it. Shorter holes
// are read.
static bool skippable_hole(uint64_t next, uint64_t hole_end, size_t n) {
    return hole_end > next && hole_end - next >= 2 * n;
}

bool find_in_file(int fd, uint64_t start, uint64_t end, const uint8_t* pattern, size_t n,
                  uint64_t* hit, int* error) {
    if (error != nullptr) *error = 0;
    if (n == 0 || n > max_pattern_len || start >= end || end - start < n) return false;
    Anchors an = n > 1 ? choose_anchors(pattern, n) : Anchors{0, 0};
    size_t lead = static_cast<size_t>(start % scan_page); // the first read's place in its page
    uint64_t next = start;                                // file position of the next read
    size_t keep = 0;                                      // bytes carried in front of it
    DataStretch data{start, start};                       // where the file's data lie
    for (;;) {
        if (next >= data.end) data = data_from(fd, next);
        uint64_t hole_end = data.start < end ? data.start : end;
        bool hole = skippable_hole(next, hole_end, n);
        size_t room = search_read_size - lead;
        size_t want = hole ? n : end - next < room ? static_cast<size_t>(end - next) : room;
        if (!hole && data.end - next < want)
            want = static_cast<size_t>(data.end - next); // the read stops where a hole begins
        int failure = 0;
        size_t got = want;
        if (hole)
            memset(scan_read + lead, 0, n);
        else
            got = read_at(fd, next, scan_read + lead, want, &failure);
        uint8_t* block = scan_read + lead - keep;
        size_t have = keep + got;
        if (have >= n) {
            const uint8_t* m = n == 1 ? static_cast<const uint8_t*>(memchr(block, pattern[0], have))
                                      : find_anchored(block, have, pattern, n, an);
            if (m != nullptr) {
                *hit = next - keep + static_cast<uint64_t>(m - block);
                return true;
            }
        }
        if (failure != 0 && error != nullptr) *error = failure;
        if (hole) got = static_cast<size_t>(hole_end - next); // what the look at it stands for
        if (got < want || next + got >= end) return false;    // the end, or a read that failed
        keep = have < n - 1 ? have : n - 1;
        memmove(scan_read - keep, block + have - keep, keep);
        next += got;
        lead = 0;
    }
}
