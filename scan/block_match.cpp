// The block scans: candidates by two anchor bytes, 64 starts a time with AVX2 or SSE2,
// the whole pattern compared only at candidates; a one-byte exact pattern goes to the C
// library's memchr and memrchr.

#include "block_match.h"

#include "vector_width.h"

#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

static bool is_ascii_letter(uint8_t b) {
    uint8_t lower = b | 0x20;
    return lower >= 'a' && lower <= 'z';
}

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

// A letter matched in either case is as common as its lower case, which the needle holds.
static int commonness_in(const Needle& nd, size_t i) {
    return byte_commonness(nd.bytes[i]);
}

Needle needle_of(const uint8_t* pattern, size_t n, bool fold) {
    Needle nd{};
    nd.n = n;
    nd.all_zero = true;
    for (size_t i = 0; i < n; ++i) {
        bool folded = fold && is_ascii_letter(pattern[i]);
        nd.fold = nd.fold || folded;
        nd.masks[i] = folded ? 0x20 : 0;
        nd.bytes[i] = folded ? static_cast<uint8_t>(pattern[i] | 0x20) : pattern[i];
        nd.all_zero = nd.all_zero && pattern[i] == 0;
    }
    // The rarest byte, and the rarest that differs from it, so that a pattern of common or
    // repeated bytes (AAAABA in a file of As) still lets the scan skip; a pattern of one
    // repeated byte uses its first and last places.
    size_t rare = 0;
    for (size_t i = 1; i < n; ++i)
        if (commonness_in(nd, i) < commonness_in(nd, rare)) rare = i;
    size_t other = n; // none yet
    for (size_t i = 0; i < n; ++i)
        if (nd.bytes[i] != nd.bytes[rare] &&
            (other == n || commonness_in(nd, i) < commonness_in(nd, other)))
            other = i;
    nd.at1 = other == n ? 0 : rare;
    nd.at2 = other == n ? n - 1 : other;
    return nd;
}

template <bool fold> static bool whole_match(const uint8_t* at, const Needle& nd) {
    if (!fold) return memcmp(at, nd.bytes, nd.n) == 0;
    for (size_t i = 0; i < nd.n; ++i)
        if ((at[i] | nd.masks[i]) != nd.bytes[i]) return false;
    return true;
}

template <bool fold> static bool matches_at(const uint8_t* at, const Needle& nd) {
    return (at[nd.at1] | nd.masks[nd.at1]) == nd.bytes[nd.at1] &&
           (at[nd.at2] | nd.masks[nd.at2]) == nd.bytes[nd.at2] && whole_match<fold>(at, nd);
}

static bool match_with_avx2 = processor_has_avx2();

bool use_widest_match(bool widest) {
    return choose_avx2(match_with_avx2, widest);
}

#if defined(__x86_64__)
// A bit for each of the 64 starts from at on whose two anchor bytes match.
template <bool fold>
__attribute__((target("avx2"), always_inline)) static inline uint64_t
candidates_avx2(const uint8_t* at, const Needle& nd, __m256i v1, __m256i m1, __m256i v2,
                __m256i m2) {
    const uint8_t* p1 = at + nd.at1;
    const uint8_t* p2 = at + nd.at2;
    __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1));
    __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1 + 32));
    __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p2));
    __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p2 + 32));
    if (fold) {
        a0 = _mm256_or_si256(a0, m1);
        a1 = _mm256_or_si256(a1, m1);
        b0 = _mm256_or_si256(b0, m2);
        b1 = _mm256_or_si256(b1, m2);
    }
    __m256i e0 = _mm256_and_si256(_mm256_cmpeq_epi8(a0, v1), _mm256_cmpeq_epi8(b0, v2));
    __m256i e1 = _mm256_and_si256(_mm256_cmpeq_epi8(a1, v1), _mm256_cmpeq_epi8(b1, v2));
    __m256i any = _mm256_or_si256(e0, e1);
    if (_mm256_testz_si256(any, any)) return 0;
    return static_cast<uint32_t>(_mm256_movemask_epi8(e0)) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(e1))) << 32;
}

// Whether any of the 128 starts from at on has its two anchor bytes matching: the loops'
// first test, with one branch for 128 starts.
template <bool fold>
__attribute__((target("avx2"), always_inline)) static inline bool
any_of_128_avx2(const uint8_t* at, const Needle& nd, __m256i v1, __m256i m1, __m256i v2,
                __m256i m2) {
    __m256i any = _mm256_setzero_si256();
    for (int q = 0; q < 4; ++q) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + nd.at1 + 32 * q));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + nd.at2 + 32 * q));
        if (fold) {
            a = _mm256_or_si256(a, m1);
            b = _mm256_or_si256(b, m2);
        }
        any = _mm256_or_si256(any,
                              _mm256_and_si256(_mm256_cmpeq_epi8(a, v1), _mm256_cmpeq_epi8(b, v2)));
    }
    return !_mm256_testz_si256(any, any);
}

#define QM_AVX2_LANES                                                                              \
    const __m256i v1 = _mm256_set1_epi8(static_cast<char>(nd.bytes[nd.at1]));                      \
    const __m256i m1 = _mm256_set1_epi8(static_cast<char>(nd.masks[nd.at1]));                      \
    const __m256i v2 = _mm256_set1_epi8(static_cast<char>(nd.bytes[nd.at2]));                      \
    const __m256i m2 = _mm256_set1_epi8(static_cast<char>(nd.masks[nd.at2]))

// The first match among the first starts of block, 64 at a time; null with *done the
// first start not looked at.
template <bool fold>
__attribute__((target("avx2"))) static const uint8_t*
first_avx2(const uint8_t* block, size_t starts, const Needle& nd, size_t* done) {
    QM_AVX2_LANES;
    size_t i = 0;
    for (;;) {
        while (i + 128 <= starts && !any_of_128_avx2<fold>(block + i, nd, v1, m1, v2, m2)) i += 128;
        if (i + 64 > starts) break;
        for (uint64_t c = candidates_avx2<fold>(block + i, nd, v1, m1, v2, m2); c != 0; c &= c - 1)
            if (whole_match<fold>(block + i + __builtin_ctzll(c), nd))
                return block + i + __builtin_ctzll(c);
        i += 64;
    }
    *done = i;
    return nullptr;
}

// The last match among the starts below starts, 64 at a time from the top; null with
// *left the number of starts not looked at (those from 0 on).
template <bool fold>
__attribute__((target("avx2"))) static const uint8_t* last_avx2(const uint8_t* block, size_t starts,
                                                                const Needle& nd, size_t* left) {
    QM_AVX2_LANES;
    size_t i = starts;
    for (;;) {
        while (i >= 128 && !any_of_128_avx2<fold>(block + i - 128, nd, v1, m1, v2, m2)) i -= 128;
        if (i < 64) break;
        const uint8_t* at = block + i - 64;
        for (uint64_t c = candidates_avx2<fold>(at, nd, v1, m1, v2, m2); c != 0;) {
            unsigned top = 63u - static_cast<unsigned>(__builtin_clzll(c));
            if (whole_match<fold>(at + top, nd)) return at + top;
            c &= ~(uint64_t{1} << top);
        }
        i -= 64;
    }
    *left = i;
    return nullptr;
}
#undef QM_AVX2_LANES
#endif

#if defined(__SSE2__)
// The same with SSE2, 16 bytes a compare.
template <bool fold>
static inline uint64_t candidates_sse2(const uint8_t* at, const Needle& nd, __m128i v1, __m128i m1,
                                       __m128i v2, __m128i m2) {
    uint64_t mask = 0;
    for (int q = 0; q < 4; ++q) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + nd.at1 + 16 * q));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + nd.at2 + 16 * q));
        if (fold) {
            a = _mm_or_si128(a, m1);
            b = _mm_or_si128(b, m2);
        }
        __m128i e = _mm_and_si128(_mm_cmpeq_epi8(a, v1), _mm_cmpeq_epi8(b, v2));
        mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(e))) << (16 * q);
    }
    return mask;
}

#define QM_SSE2_LANES                                                                              \
    const __m128i v1 = _mm_set1_epi8(static_cast<char>(nd.bytes[nd.at1]));                         \
    const __m128i m1 = _mm_set1_epi8(static_cast<char>(nd.masks[nd.at1]));                         \
    const __m128i v2 = _mm_set1_epi8(static_cast<char>(nd.bytes[nd.at2]));                         \
    const __m128i m2 = _mm_set1_epi8(static_cast<char>(nd.masks[nd.at2]))

template <bool fold>
static const uint8_t* first_sse2(const uint8_t* block, size_t starts, const Needle& nd,
                                 size_t* done) {
    QM_SSE2_LANES;
    size_t i = 0;
    for (; i + 64 <= starts; i += 64)
        for (uint64_t c = candidates_sse2<fold>(block + i, nd, v1, m1, v2, m2); c != 0; c &= c - 1)
            if (whole_match<fold>(block + i + __builtin_ctzll(c), nd))
                return block + i + __builtin_ctzll(c);
    *done = i;
    return nullptr;
}

template <bool fold>
static const uint8_t* last_sse2(const uint8_t* block, size_t starts, const Needle& nd,
                                size_t* left) {
    QM_SSE2_LANES;
    size_t i = starts;
    for (; i >= 64; i -= 64) {
        const uint8_t* at = block + i - 64;
        for (uint64_t c = candidates_sse2<fold>(at, nd, v1, m1, v2, m2); c != 0;) {
            unsigned top = 63u - static_cast<unsigned>(__builtin_clzll(c));
            if (whole_match<fold>(at + top, nd)) return at + top;
            c &= ~(uint64_t{1} << top);
        }
    }
    *left = i;
    return nullptr;
}
#undef QM_SSE2_LANES
#endif

template <bool fold>
static const uint8_t* first_of(const uint8_t* block, size_t starts, const Needle& nd) {
    size_t done = 0;
#if defined(__x86_64__)
    if (match_with_avx2) {
        if (const uint8_t* m = first_avx2<fold>(block, starts, nd, &done)) return m;
    } else
#endif
    {
#if defined(__SSE2__)
        if (const uint8_t* m = first_sse2<fold>(block, starts, nd, &done)) return m;
#endif
    }
    for (size_t i = done; i < starts; ++i)
        if (matches_at<fold>(block + i, nd)) return block + i;
    return nullptr;
}

template <bool fold>
static const uint8_t* last_of(const uint8_t* block, size_t starts, const Needle& nd) {
    size_t left = starts;
#if defined(__x86_64__)
    if (match_with_avx2) {
        if (const uint8_t* m = last_avx2<fold>(block, starts, nd, &left)) return m;
    } else
#endif
    {
#if defined(__SSE2__)
        if (const uint8_t* m = last_sse2<fold>(block, starts, nd, &left)) return m;
#endif
    }
    for (size_t i = left; i-- > 0;)
        if (matches_at<fold>(block + i, nd)) return block + i;
    return nullptr;
}

const uint8_t* first_match(const uint8_t* block, size_t have, const Needle& nd) {
    if (have < nd.n) return nullptr;
    if (nd.n == 1 && nd.masks[0] == 0)
        return static_cast<const uint8_t*>(memchr(block, nd.bytes[0], have));
    size_t starts = have - nd.n + 1;
    return nd.fold ? first_of<true>(block, starts, nd) : first_of<false>(block, starts, nd);
}

const uint8_t* last_match(const uint8_t* block, size_t have, const Needle& nd) {
    if (have < nd.n) return nullptr;
    if (nd.n == 1 && nd.masks[0] == 0)
        return static_cast<const uint8_t*>(memrchr(block, nd.bytes[0], have));
    size_t starts = have - nd.n + 1;
    return nd.fold ? last_of<true>(block, starts, nd) : last_of<false>(block, starts, nd);
}
