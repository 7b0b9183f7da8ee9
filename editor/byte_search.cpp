// The search as the user sees it (prompt, messages, where the cursor goes), and the
// scan of the file. The scan reads large blocks and looks for the pattern with the
// C library's searchers; a match that runs across a block's end is kept by carrying
// the block's last bytes into the next one.

#include "byte_search.h"

#include "cursor_moves.h"
#include "editor_state.h"
#include "file_io.h"
#include "key_input.h"
#include "monotonic_clock.h"
#include "screen_draw.h"
#include "sector_window.h"
#include "text_screen.h"

#include <cstdio>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

size_t parse_byte_list(const char* text, uint8_t* out, size_t cap) {
    size_t n = 0;
    const char* p = text;
    for (;;) {
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
        uint64_t value = 0;
        bool overflow = false;
        for (;; ++p) {
            int d = *p >= '0' && *p <= '9'   ? *p - '0'
                    : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10
                    : *p >= 'A' && *p <= 'F' ? *p - 'A' + 10
                                             : -1;
            if (d < 0) break;
            value = value * 16 + static_cast<uint64_t>(d);
            if (value > 0xFFFFFFFFu) {
                overflow = true;
                value = 0xFFFFFFFFu; // keeps the sum from growing; the piece is decided
            }
        }
        uint8_t byte = overflow   ? (negative ? 0x00 : 0xFF)
                       : negative ? static_cast<uint8_t>(0u - static_cast<uint32_t>(value))
                                  : static_cast<uint8_t>(value);
        if (n < cap) out[n++] = byte;
        while (*p != ',' && *p != 0) ++p; // the rest of the piece is ignored
        if (*p == 0) return n;
        ++p;
    }
}

static bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

size_t first_piece_without_number(const char* text, size_t* start) {
    for (const char* piece = text;;) {
        const char* end = strchr(piece, ',');
        size_t len = end != nullptr ? static_cast<size_t>(end - piece) : strlen(piece);
        const char* p = piece;
        if (*p == '+' || *p == '-') ++p;
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
        if (len > 0 && (p >= piece + len || !is_hex_digit(*p))) {
            *start = static_cast<size_t>(piece - text);
            return len;
        }
        if (end == nullptr) return 0;
        piece = end + 1;
    }
}

void pattern_bytes_text(const uint8_t* pattern, size_t n, char* out, size_t width) {
    static const char label[] = "bytes";
    static const char more[] = " ...";
    constexpr size_t label_len = sizeof label - 1, more_len = sizeof more - 1;
    size_t shown = n; // every byte, when all fit
    if (label_len + 3 * n > width)
        shown = width >= label_len + more_len ? (width - label_len - more_len) / 3 : 0;
    size_t len = 0;
    if (shown == n || width >= label_len + more_len) {
        memcpy(out, label, label_len);
        len = label_len;
    }
    for (size_t i = 0; i < shown; ++i) {
        out[len++] = ' ';
        out[len++] = hex_digit_chars[pattern[i] >> 4];
        out[len++] = hex_digit_chars[pattern[i] & 15];
    }
    if (shown < n && len > 0) {
        memcpy(out + len, more, more_len);
        len += more_len;
    }
    out[len] = 0;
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

static bool avx2_possible() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

static bool scan_with_avx2 = avx2_possible();
#endif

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
#if defined(__x86_64__)
    scan_with_avx2 = widest && avx2_possible();
    return scan_with_avx2;
#else
    (void)widest;
    return false;
#endif
}

// The read buffer. Each read lands at a page boundary (or, for a start inside a page, at
// the place in its page that the start has in the file's page), since the system copies
// several times slower into a place a few bytes past one; the pattern's length less one
// bytes carried over from the read before stand just in front of it.
constexpr size_t scan_page = 4096;
alignas(scan_page) static uint8_t scan_area[scan_page + search_read_size];
static uint8_t* const scan_read = scan_area + scan_page;

bool find_in_file(int fd, uint64_t start, uint64_t end, const uint8_t* pattern, size_t n,
                  uint64_t* hit, int* error) {
    if (error != nullptr) *error = 0;
    if (n == 0 || n > sizeof EditorState::pattern || start >= end || end - start < n) return false;
    Anchors an = n > 1 ? choose_anchors(pattern, n) : Anchors{0, 0};
    size_t lead = static_cast<size_t>(start % scan_page); // the first read's place in its page
    uint64_t next = start;                                // file position of the next read
    size_t keep = 0;                                      // bytes carried in front of it
    for (;;) {
        size_t room = search_read_size - lead;
        size_t want = end - next < room ? static_cast<size_t>(end - next) : room;
        int failure = 0;
        size_t got = read_at(fd, next, scan_read + lead, want, &failure);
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
        if (got < want || next + got >= end) return false; // the end, or a read that failed
        keep = have < n - 1 ? have : n - 1;
        memmove(scan_read - keep, block + have - keep, keep);
        next += got;
        lead = 0;
    }
}

// The long search's progress: after search_quiet_ns the scan goes on in steps of
// search_step bytes, between which row 22 shows how far it has come and Esc stops it.
uint64_t search_quiet_ns = 500000000;
constexpr uint64_t search_step = 16 << 20;        // a few hundredths of a second from cache
constexpr uint64_t progress_every_ns = 250000000; // the row is rewritten four times a second
static bool search_stopped;                       // the last search_file was stopped by Esc

// Takes every key typed since the last look; true when Esc was among them. The others
// are dropped: they were typed at a search that had not ended, not at what comes next.
static bool esc_typed() {
    bool esc = false;
    while (uint16_t word = peek_key()) {
        esc = esc || (word & 0xFF) == key_esc;
        discard_key();
    }
    return esc;
}

void search_progress_text(uint64_t pos, uint64_t size, char* out, size_t cap) {
    unsigned percent =
        pos >= size
            ? 100
            : static_cast<unsigned>(static_cast<double>(pos) * 100 / static_cast<double>(size));
    snprintf(out, cap, "Searching... %06llXh %3u%%   Esc stops",
             static_cast<unsigned long long>(pos), percent);
}

static void show_search_progress(uint64_t pos) {
    char text[80];
    search_progress_text(pos, ed.file_size, text, sizeof text);
    set_cursor(0, prompt_row);
    con_puts(text);
    show_screen_now();
}

uint8_t search_file(uint64_t start, int* error) {
    search_stopped = false;
    if (error != nullptr) *error = 0;
    // A file that shrank since it was opened ends the scan at its present end, not after
    // one empty read for every step up to the old one.
    uint64_t now_long = file_length(ed.cur_file);
    uint64_t end = now_long != 0 && now_long < ed.file_size ? now_long : ed.file_size;
    size_t n = ed.pattern_len;
    if (start >= end) return 0;
    uint64_t begun = now_ns();
    uint64_t shown_at = 0; // when the progress was last shown, 0 before it first is
    uint64_t hit = 0;
    for (uint64_t from = start;; from += search_step) {
        // Each step's occurrences start in [from, from + search_step): it reads n - 1 more.
        uint64_t to = end - from > search_step + n ? from + search_step + n - 1 : end;
        int failure = 0;
        if (find_in_file(ed.cur_file, from, to, ed.pattern, n, &hit, &failure)) break;
        if (failure != 0 && error != nullptr) *error = failure;
        if (failure != 0 || to == end) return 0;
        uint64_t now = now_ns();
        if (now - begun < search_quiet_ns) continue;
        if (esc_typed()) {
            search_stopped = true;
            return 0;
        }
        if (shown_at == 0 || now - shown_at >= progress_every_ns) {
            show_search_progress(from + search_step);
            shown_at = now;
        }
    }
    ed.search_found = 1;
    ed.sector_offset = hit & ~static_cast<uint64_t>(sector_size - 1);
    return static_cast<uint8_t>(hit % sector_size);
}

static bool outcome_told; // the last run_search ended in "Found." or "Not found."

// After a search for a typed hex list: the rest of row 22 tells the bytes searched for,
// and row 23 a word of the list that was read as 00 for want of a hex digit.
static void show_what_was_read(const char* typed) {
    constexpr int after_outcome = 12; // the outcome's text fills columns 0 to 11
    char text[screen_cols + 1];
    pattern_bytes_text(ed.pattern, ed.pattern_len, text, screen_cols - after_outcome);
    put_text_at(after_outcome, prompt_row, text);
    size_t start = 0;
    size_t len = first_piece_without_number(typed, &start);
    if (len == 0) return;
    static const char hint[] = " is not hex: text is searched from the character pane (Tab)";
    int room = screen_cols - static_cast<int>(sizeof hint - 1);
    snprintf(text, sizeof text, "%.*s%s",
             len < static_cast<size_t>(room) ? static_cast<int>(len) : room, typed + start, hint);
    put_text_at(0, prompt_row + 1, text);
}

void run_search() {
    begin_prompt(); // the editing cell: the search starts behind its byte
    save_sector_prompt();
    ed.search_found = 0;
    restart_prompt();
    con_puts("Searching...");
    show_screen_now(); // a long scan shows what it is doing
    uint64_t start = ed.sector_offset + cell_index(ed.pane, ed.cursor_col, ed.cursor_row) + 1;
    int read_error = 0;
    uint8_t k = search_file(start, &read_error);
    load_sector(ed.sector_offset);
    end_prompt();
    // A read error goes before the outcome: a miss may hide behind it, and a window
    // that could not be read must say so.
    bool failed = read_error != 0 || ed.sector_unread;
    put_message(failed            ? read_error_message
                : search_stopped  ? "Search stopped."
                : ed.search_found ? "Found.      "
                                  : "Not found.  ");
    outcome_told = !failed && !search_stopped;
    if (ed.search_found) {
        cursor_to_byte(k);
        ed.found_offset = ed.sector_offset + k; // marked until the next key
        ed.found_len = ed.pattern_len;
    }
}

void find_prompt() {
    begin_prompt();
    if (ed.pane == 'h')
        con_puts("Enter Hex Byte Value(s) to find; separate them by commas:\n");
    else
        con_puts("Enter ASCII String to find:\n");
    if (input_cancelled()) return end_prompt();
    size_t n = read_token(ed.input_buf, sizeof ed.input_buf);
    if (n == 0) return end_prompt();
    if (ed.pane == 'h') {
        ed.pattern_len =
            static_cast<uint16_t>(parse_byte_list(ed.input_buf, ed.pattern, sizeof ed.pattern));
    } else {
        // Read aside, so that an abandoned reply leaves the last pattern as it was.
        static_assert(sizeof EditorState::input_buf <= sizeof EditorState::pattern); // it fits
        memcpy(ed.pattern, ed.input_buf, n);
        ed.pattern_len = static_cast<uint16_t>(n);
    }
    end_prompt();
    char typed[sizeof ed.input_buf]; // the scratch text does not outlive the search
    memcpy(typed, ed.input_buf, sizeof typed);
    run_search();
    if (ed.pane == 'h' && outcome_told) show_what_was_read(typed);
}
