// Both files are read in aligned pieces of the search's read size, into two buffers, and
// compared 32 bytes at a time with AVX2 where the processor has it.

#include "diff_scan.h"

#include "exact_scan.h"
#include "file_io.h"
#include "vector_width.h"

#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

static bool compare_with_avx2 = processor_has_avx2();

#if defined(__x86_64__)
// A bit for each of the 32 places from i on where a and b agree (equal) or differ.
__attribute__((target("avx2"))) static inline unsigned places(const uint8_t* a, const uint8_t* b,
                                                              size_t i, bool equal) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    unsigned same = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, y)));
    return equal ? same : ~same;
}

__attribute__((target("avx2"))) static size_t first_avx2(const uint8_t* a, const uint8_t* b,
                                                         size_t n, bool equal, size_t* done) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        if (unsigned m = places(a, b, i, equal)) return i + static_cast<size_t>(__builtin_ctz(m));
    *done = i;
    return n;
}

__attribute__((target("avx2"))) static size_t last_avx2(const uint8_t* a, const uint8_t* b,
                                                        size_t n, bool equal, size_t* left) {
    size_t i = n;
    for (; i >= 32; i -= 32)
        if (unsigned m = places(a, b, i - 32, equal))
            return i - 32 + 31 - static_cast<size_t>(__builtin_clz(m));
    *left = i;
    return n;
}
#endif

bool use_compare_avx2(bool wanted) {
    return choose_avx2(compare_with_avx2, wanted);
}

// The first (or last) place below n where a and b agree (equal) or differ; n when none.
static size_t place_in(const uint8_t* a, const uint8_t* b, size_t n, bool equal, bool backward) {
    if (!backward) {
        size_t done = 0;
#if defined(__x86_64__)
        if (compare_with_avx2) {
            size_t p = first_avx2(a, b, n, equal, &done);
            if (p < n) return p;
        }
#endif
        for (size_t i = done; i < n; ++i)
            if ((a[i] == b[i]) == equal) return i;
        return n;
    }
    size_t left = n;
#if defined(__x86_64__)
    if (compare_with_avx2) {
        size_t p = last_avx2(a, b, n, equal, &left);
        if (p < n) return p;
    }
#endif
    for (size_t i = left; i-- > 0;)
        if ((a[i] == b[i]) == equal) return i;
    return n;
}

alignas(4096) static uint8_t piece_a[search_read_size];
alignas(4096) static uint8_t piece_b[search_read_size];

bool find_in_pair(int fd_a, int fd_b, uint64_t from, uint64_t to, bool equal, bool backward,
                  uint64_t* at, int* error) {
    *error = 0;
    uint64_t lo = from, hi = to; // what is left to look at
    while (lo < hi) {
        // The next piece: aligned to the read size, from the side the scan comes from.
        uint64_t piece_lo, piece_hi;
        if (backward) {
            uint64_t aligned = (hi - 1) - (hi - 1) % search_read_size;
            piece_lo = aligned > lo ? aligned : lo;
            piece_hi = hi;
        } else {
            uint64_t aligned = lo - lo % search_read_size + search_read_size;
            piece_lo = lo;
            piece_hi = aligned < hi ? aligned : hi;
        }
        size_t want = static_cast<size_t>(piece_hi - piece_lo);
        int failure = 0;
        size_t got_a = read_at(fd_a, piece_lo, piece_a, want, &failure);
        size_t got_b = failure == 0 ? read_at(fd_b, piece_lo, piece_b, want, &failure) : 0;
        if (failure != 0 || got_a < want || got_b < want) {
            *error = failure;
            return false;
        }
        size_t p = place_in(piece_a, piece_b, want, equal, backward);
        if (p < want) {
            *at = piece_lo + p;
            return true;
        }
        if (backward)
            hi = piece_lo;
        else
            lo = piece_hi;
    }
    return false;
}
