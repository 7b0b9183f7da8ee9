// The rows are the one place the dump spends its time, so they are built for
// throughput: tables made once, fixed-size copies instead of printf, and where the
// processor has them, vector shuffles that make a row's 48 characters of digits in a
// few instructions and pack its UTF-8 glyphs without a look-up per byte.
#include "dump_rows.h"

#include "cp437_terminal.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";
constexpr size_t row_bytes = 16;
constexpr size_t block_rows = 16;

// Every byte's text, made once: its digit pair, its character raw and as UTF-8.
struct DumpTables {
    char pair[256][4];   // two digits and two blanks; the second blank is the gap before
                         // the character column when the byte ends a row
    char raw[256];       // the byte itself from 0x20 to 0xFE, else '.'
    uint32_t glyph[256]; // UTF-8 of the byte's CP437 glyph (or '.') in its first three
                         // bytes in memory, its length in the fourth: one load for both
};

// Where a glyph's length lies when its four bytes are read as one number.
constexpr int glyph_len_shift = std::endian::native == std::endian::little ? 24 : 0;

bool shown_as_dot(int b) {
    return b < 0x20 || b == 0xFF;
}

DumpTables make_tables() {
    DumpTables t{};
    for (int b = 0; b < 256; ++b) {
        t.pair[b][0] = hex_digits[b >> 4];
        t.pair[b][1] = hex_digits[b & 15];
        t.pair[b][2] = ' ';
        t.pair[b][3] = ' ';
        t.raw[b] = shown_as_dot(b) ? '.' : static_cast<char>(b);
        char glyph[4] = {'.', 0, 0, 1};
        if (!shown_as_dot(b))
            glyph[3] = static_cast<char>(cp437_to_utf8(static_cast<uint8_t>(b), glyph));
        memcpy(&t.glyph[b], glyph, 4);
    }
    return t;
}

const DumpTables& tables() {
    static const DumpTables t = make_tables();
    return t;
}

// The offset's digits above the last two, at least four of them, so that a row's
// offset is this prefix, the row's digit and '0'. Returns the number of digits.
size_t offset_prefix(uint64_t offset, char* out) {
    uint64_t high = offset >> 8;
    size_t n = 4;
    while (n < 14 && (high >> (4 * n)) != 0) ++n;
    for (size_t i = 0; i < n; ++i) out[n - 1 - i] = hex_digits[(high >> (4 * i)) & 15];
    return n;
}

// A row's offset: the block's prefix (stored 16 bytes wide), the row's digit and '0',
// then two blanks.
char* put_row_offset(const char* prefix, size_t prefix_len, size_t r, char* p) {
    memcpy(p, prefix, 16);
    p += prefix_len;
    memcpy(p, "00  ", 4);
    p[0] = hex_digits[r];
    return p + 4;
}

// The 16 digit pairs and the blank that follows them.
char* put_pairs(const DumpTables& t, const uint8_t* row, char* p) {
    for (size_t i = 0; i < row_bytes; ++i) memcpy(p + 3 * i, t.pair[row[i]], 4);
    return p + 3 * row_bytes + 1;
}

char* put_raw_chars(const DumpTables& t, const uint8_t* row, char* p) {
    for (size_t i = 0; i < row_bytes; ++i) p[i] = t.raw[row[i]];
    return p + row_bytes;
}

char* put_glyphs(const DumpTables& t, const uint8_t* row, char* p) {
    uint8_t bytes[row_bytes]; // a copy the stores through p cannot alias
    memcpy(bytes, row, row_bytes);
#pragma GCC unroll 16 // whole: the sixteen loads then run ahead of the stores (a third faster)
    for (uint8_t b : bytes) {
        uint32_t glyph = t.glyph[b];
        memcpy(p, &glyph, 4);
        p += (glyph >> glyph_len_shift) & 0xFF;
    }
    return p;
}

char* put_row_plain(const DumpTables& t, const uint8_t* row, bool utf8, char* p) {
    uint8_t bytes[row_bytes]; // a copy the stores through p cannot alias
    memcpy(bytes, row, row_bytes);
    p = put_pairs(t, bytes, p);
    return utf8 ? put_glyphs(t, bytes, p) : put_raw_chars(t, bytes, p);
}

char* put_rows_plain(const uint8_t* block, const char* prefix, size_t prefix_len, bool utf8,
                     char* p) {
    const DumpTables& t = tables();
    for (size_t r = 0; r < block_rows; ++r) {
        p = put_row_plain(t, block + r * row_bytes, utf8, put_row_offset(prefix, prefix_len, r, p));
        *p++ = '\n';
    }
    return p;
}

#if defined(__x86_64__)
// Rows with SSSE3, where the processor has it: the 32 digits of a row come from a
// shuffle of the digit table, and three more shuffles spread them into the 48 places
// of "XX XX ...".

// Which of the row's 32 digits goes to place i of the pairs, -1 for a blank.
constexpr int digit_at(int i) {
    return i % 3 == 2 ? -1 : i / 3 * 2 + i % 3;
}

struct PairShuffles {
    alignas(16) int8_t from_low[3][16];  // digits 0..15 (bytes 0..7), -128 for none
    alignas(16) int8_t from_high[3][16]; // digits 16..31 (bytes 8..15)
    alignas(16) char blanks[3][16];
};

constexpr PairShuffles make_pair_shuffles() {
    PairShuffles s{};
    for (int q = 0; q < 3; ++q) {
        for (int i = 0; i < 16; ++i) {
            int d = digit_at(16 * q + i);
            s.from_low[q][i] = static_cast<int8_t>(d >= 0 && d < 16 ? d : -128);
            s.from_high[q][i] = static_cast<int8_t>(d >= 16 ? d - 16 : -128);
            s.blanks[q][i] = d < 0 ? ' ' : 0;
        }
    }
    return s;
}

constexpr PairShuffles pair_shuffles = make_pair_shuffles();

constexpr bool from_one_half(const int8_t (&shuffle)[16]) {
    for (int8_t i : shuffle)
        if (i != -128) return false;
    return true;
}
static_assert(from_one_half(pair_shuffles.from_high[0]) &&
              from_one_half(pair_shuffles.from_low[2]));

__m128i load16(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

void store16(char* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

__attribute__((target("ssse3"))) char* put_pairs_ssse3(__m128i v, char* p) {
    const __m128i digits = load16(hex_digits);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
    __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(v, nibble));
    __m128i first = _mm_unpacklo_epi8(high, low);
    __m128i second = _mm_unpackhi_epi8(high, low);
    // The first 16 places hold digits of bytes 0 to 5 only, the last 16 of bytes 10 to 15.
    __m128i part0 = _mm_shuffle_epi8(first, load16(pair_shuffles.from_low[0]));
    __m128i part1 = _mm_or_si128(_mm_shuffle_epi8(first, load16(pair_shuffles.from_low[1])),
                                 _mm_shuffle_epi8(second, load16(pair_shuffles.from_high[1])));
    __m128i part2 = _mm_shuffle_epi8(second, load16(pair_shuffles.from_high[2]));
    store16(p, _mm_or_si128(part0, load16(pair_shuffles.blanks[0])));
    store16(p + 16, _mm_or_si128(part1, load16(pair_shuffles.blanks[1])));
    store16(p + 32, _mm_or_si128(part2, load16(pair_shuffles.blanks[2])));
    p[48] = ' ';
    return p + 49;
}

// The raw characters: a dot where the byte is below 0x20 or 0xFF.
char* put_raw_chars_sse2(__m128i v, char* p) {
    __m128i biased = _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80))); // signed compare
    __m128i control = _mm_cmplt_epi8(biased, _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80)));
    __m128i dot = _mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xFF))));
    __m128i text = _mm_or_si128(_mm_andnot_si128(dot, v), _mm_and_si128(dot, _mm_set1_epi8('.')));
    store16(p, text);
    return p + row_bytes;
}

// True when a byte of the row shows as more than one byte of UTF-8: 0x7F to 0xFE.
bool has_wide_glyphs(__m128i v) {
    __m128i biased = _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80))); // 0x7F -> -1
    __m128i from_7f = _mm_cmpgt_epi8(biased, _mm_set1_epi8(-2));
    __m128i ff = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xFF)));
    return _mm_movemask_epi8(_mm_andnot_si128(ff, from_7f)) != 0;
}

__attribute__((target("ssse3"))) char* put_row_ssse3(const DumpTables& t, const uint8_t* row,
                                                     bool utf8, char* p) {
    __m128i v = load16(row);
    p = put_pairs_ssse3(v, p);
    // Text and runs of zeros, the most common rows, are the same in both encodings.
    if (utf8 && has_wide_glyphs(v)) return put_glyphs(t, row, p);
    return put_raw_chars_sse2(v, p);
}

// The block's 16 rows in one routine, so that each row's code is inlined.
__attribute__((target("ssse3"))) char* put_rows_ssse3(const uint8_t* block, const char* prefix,
                                                      size_t prefix_len, bool utf8, char* p) {
    const DumpTables& t = tables();
    for (size_t r = 0; r < block_rows; ++r) {
        p = put_row_ssse3(t, block + r * row_bytes, utf8, put_row_offset(prefix, prefix_len, r, p));
        *p++ = '\n';
    }
    return p;
}

// Rows with AVX2, two at a time: the first row in the low half of each register, the
// second in the high half, with the SSSE3 shuffles in both halves at once. The UTF-8
// column stays the table loop: it runs on the integer units beside the shuffles, and
// every vector packing of the glyphs tried was slower.

// Functions of the AVX2 rows: inlined whole, so that their registers stay registers.
#define AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

AVX2_INLINE __m256i both_halves(const void* p) {
    return _mm256_broadcastsi128_si256(load16(p));
}

// The 48 characters of both rows' pairs, in three registers.
struct PairsAvx2 {
    __m256i part0, part1, part2;
};

AVX2_INLINE PairsAvx2 make_pairs_avx2(__m256i v) {
    const __m256i digits = both_halves(hex_digits);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i high = _mm256_shuffle_epi8(digits, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
    __m256i low = _mm256_shuffle_epi8(digits, _mm256_and_si256(v, nibble));
    __m256i first = _mm256_unpacklo_epi8(high, low);
    __m256i second = _mm256_unpackhi_epi8(high, low);
    __m256i part0 = _mm256_shuffle_epi8(first, both_halves(pair_shuffles.from_low[0]));
    __m256i part1 =
        _mm256_or_si256(_mm256_shuffle_epi8(first, both_halves(pair_shuffles.from_low[1])),
                        _mm256_shuffle_epi8(second, both_halves(pair_shuffles.from_high[1])));
    __m256i part2 = _mm256_shuffle_epi8(second, both_halves(pair_shuffles.from_high[2]));
    return {_mm256_or_si256(part0, both_halves(pair_shuffles.blanks[0])),
            _mm256_or_si256(part1, both_halves(pair_shuffles.blanks[1])),
            _mm256_or_si256(part2, both_halves(pair_shuffles.blanks[2]))};
}

template <int half> AVX2_INLINE __m128i half_of(__m256i v) {
    if constexpr (half == 0)
        return _mm256_castsi256_si128(v);
    else
        return _mm256_extracti128_si256(v, 1);
}

// A row's offset and pairs: the prefix (in a register), the row's digit, '0' and two
// blanks, then the 16 pairs and the blank after them.
template <int half>
AVX2_INLINE char* put_offset_and_pairs_avx2(__m128i prefix, size_t prefix_len, uint32_t tail,
                                            const PairsAvx2& pairs, char* p) {
    store16(p, prefix);
    p += prefix_len;
    memcpy(p, &tail, 4);
    p += 4;
    store16(p, half_of<half>(pairs.part0));
    store16(p + 16, half_of<half>(pairs.part1));
    store16(p + 32, half_of<half>(pairs.part2));
    p[48] = ' ';
    return p + 49;
}

// The raw characters of both rows: a dot where a byte is below 0x20 or 0xFF.
AVX2_INLINE __m256i raw_chars_avx2(__m256i v) {
    __m256i biased = _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80)));
    __m256i control = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0x20 ^ 0x80)), biased);
    __m256i dot =
        _mm256_or_si256(control, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xFF))));
    return _mm256_blendv_epi8(v, _mm256_set1_epi8('.'), dot);
}

// True when a byte of either row shows as more than one byte of UTF-8: 0x7F to 0xFE.
AVX2_INLINE bool has_wide_glyphs_avx2(__m256i v) {
    // 0x7F to 0xFE become 0 to 127, every other byte a negative number.
    __m256i index = _mm256_sub_epi8(v, _mm256_set1_epi8(0x7F));
    return _mm256_movemask_epi8(index) != -1;
}

// Each row's "X0  " after its prefix, as one four-byte store.
struct RowTails {
    uint32_t tail[16];
};

RowTails make_row_tails() {
    RowTails t{};
    for (int r = 0; r < 16; ++r) {
        const char text[4] = {hex_digits[r], '0', ' ', ' '};
        memcpy(&t.tail[r], text, 4);
    }
    return t;
}

const RowTails row_tails = make_row_tails();

__attribute__((target("avx2"))) char* put_rows_avx2(const uint8_t* block, const char* prefix_text,
                                                    size_t prefix_len, bool utf8, char* p) {
    const DumpTables& t = tables();
    const __m128i prefix = load16(prefix_text);
    for (size_t r = 0; r < block_rows; r += 2) {
        const uint8_t* rows = block + r * row_bytes;
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows));
        const PairsAvx2 pairs = make_pairs_avx2(v);
        // Text and runs of zeros, the most common rows, are the same in both encodings.
        if (utf8 && has_wide_glyphs_avx2(v)) {
            p = put_offset_and_pairs_avx2<0>(prefix, prefix_len, row_tails.tail[r], pairs, p);
            p = put_glyphs(t, rows, p);
            *p++ = '\n';
            p = put_offset_and_pairs_avx2<1>(prefix, prefix_len, row_tails.tail[r + 1], pairs, p);
            p = put_glyphs(t, rows + row_bytes, p);
            *p++ = '\n';
        } else {
            const __m256i chars = raw_chars_avx2(v);
            p = put_offset_and_pairs_avx2<0>(prefix, prefix_len, row_tails.tail[r], pairs, p);
            store16(p, half_of<0>(chars));
            p[16] = '\n';
            p = put_offset_and_pairs_avx2<1>(prefix, prefix_len, row_tails.tail[r + 1], pairs,
                                             p + 17);
            store16(p, half_of<1>(chars));
            p[16] = '\n';
            p += 17;
        }
    }
    return p;
}

bool processor_has(RowBuilder how) {
    __builtin_cpu_init();
    switch (how) {
    case RowBuilder::plain: return true;
    case RowBuilder::ssse3: return __builtin_cpu_supports("ssse3");
    case RowBuilder::avx2: return __builtin_cpu_supports("avx2");
    }
    return false;
}
#else
bool processor_has(RowBuilder how) {
    return how == RowBuilder::plain;
}
#endif

RowBuilder builder_in_use = widest_row_builder();

} // namespace

char* put_block_rows(const uint8_t* block, uint64_t offset, bool utf8, char* p) {
    char prefix[16] = {};
    const size_t prefix_len = offset_prefix(offset, prefix);
    switch (builder_in_use) {
#if defined(__x86_64__)
    case RowBuilder::avx2: return put_rows_avx2(block, prefix, prefix_len, utf8, p);
    case RowBuilder::ssse3: return put_rows_ssse3(block, prefix, prefix_len, utf8, p);
#endif
    default: return put_rows_plain(block, prefix, prefix_len, utf8, p);
    }
}

RowBuilder widest_row_builder() {
    for (RowBuilder how : {RowBuilder::avx2, RowBuilder::ssse3})
        if (processor_has(how)) return how;
    return RowBuilder::plain;
}

const char* row_builder_name(RowBuilder how) {
    switch (how) {
    case RowBuilder::ssse3: return "ssse3";
    case RowBuilder::avx2: return "avx2";
    default: return "plain";
    }
}

char* put_zero_block_rows(uint64_t offset, char* p) {
    // Made once for each width of the offset, by the plain builder.
    thread_local size_t made_for = 0; // prefix digits of the rows kept, 0 before the first
    thread_local size_t rows_len = 0;
    thread_local char rows[block_rows * 96];
    char prefix[16] = {};
    const size_t prefix_len = offset_prefix(offset, prefix);
    if (prefix_len != made_for) {
        static const uint8_t zeros[block_rows * row_bytes] = {};
        rows_len =
            static_cast<size_t>(put_rows_plain(zeros, prefix, prefix_len, false, rows) - rows);
        made_for = prefix_len;
    }
    memcpy(p, rows, rows_len);
    const size_t row_len = rows_len / block_rows;
    for (size_t r = 0; r < block_rows; ++r) memcpy(p + r * row_len, prefix, prefix_len);
    return p + rows_len;
}

bool use_row_builder(RowBuilder how) {
    if (!processor_has(how)) return false;
    builder_in_use = how;
    return true;
}
