// The search as the user sees it (prompt, messages, where the cursor goes), and the
// scan of the file. The scan reads large blocks and looks for the pattern with the
// C library's searchers; a match that runs across a block's end is kept by carrying
// the block's last bytes into the next one.

#include "byte_search.h"

#include "editor_state.h"
#include "file_io.h"
#include "key_input.h"
#include "screen_draw.h"
#include "sector_window.h"
#include "text_screen.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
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

// Each read brings search_read_size bytes behind the pattern's length less one,
// carried over from the read before.
static uint8_t scan_buf[search_read_size + sizeof EditorState::pattern];

// Sixteen starts at a time: only where both the first and the last byte of the
// pattern match is the rest compared. Returns the first match, or where the
// vector loop stopped (*done) for the caller to finish the last few starts.
static const uint8_t* find_by_first_and_last(const uint8_t* block, size_t len,
                                             const uint8_t* pattern, size_t n, size_t* done) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(static_cast<char>(pattern[0]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(pattern[n - 1]));
    for (; i + n - 1 + 16 <= len; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i + n - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        for (; mask != 0; mask &= mask - 1) {
            const uint8_t* at = block + i + __builtin_ctz(mask);
            if (memcmp(at + 1, pattern + 1, n - 2) == 0) return at;
        }
    }
#endif
    *done = i;
    return nullptr;
}

static const uint8_t* find_in_block(const uint8_t* block, size_t len, const uint8_t* pattern,
                                    size_t n) {
    if (n == 1) return static_cast<const uint8_t*>(memchr(block, pattern[0], len));
    size_t done = 0;
    if (const uint8_t* at = find_by_first_and_last(block, len, pattern, n, &done)) return at;
    return static_cast<const uint8_t*>(memmem(block + done, len - done, pattern, n));
}

bool find_in_file(int fd, uint64_t start, uint64_t end, const uint8_t* pattern, size_t n,
                  uint64_t* hit, int* error) {
    int failure = 0;
    if (error == nullptr) error = &failure;
    *error = 0;
    if (n == 0 || n > sizeof EditorState::pattern || start >= end || end - start < n) return false;
    uint64_t base = start; // file position of scan_buf[0]
    size_t have = 0;       // bytes in scan_buf
    for (;;) {
        uint64_t next = base + have;
        size_t want =
            end - next < search_read_size ? static_cast<size_t>(end - next) : search_read_size;
        size_t got = want == 0 ? 0 : read_at(fd, next, scan_buf + have, want, error);
        have += got;
        if (have >= n) {
            if (const uint8_t* m = find_in_block(scan_buf, have, pattern, n)) {
                *hit = base + static_cast<uint64_t>(m - scan_buf);
                *error = 0; // the bytes of the hit were read
                return true;
            }
        }
        if (got < want || next + got >= end) return false; // the end, or a read that failed
        size_t keep = have < n - 1 ? have : n - 1;
        memmove(scan_buf, scan_buf + have - keep, keep);
        base += have - keep;
        have = keep;
    }
}

uint8_t search_file(uint64_t start, int* error) {
    uint64_t hit = 0;
    if (!find_in_file(ed.cur_file, start, ed.file_size, ed.pattern, ed.pattern_len, &hit, error))
        return 0;
    ed.search_found = 1;
    ed.sector_offset = hit & ~static_cast<uint64_t>(sector_size - 1);
    return static_cast<uint8_t>(hit % sector_size);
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
    put_message(failed ? read_error_message : ed.search_found ? "Found.      " : "Not found.  ");
    if (ed.search_found) {
        int col = ed.pane == 'h' ? hex_high_col(k % 16) : ascii_col(k % 16);
        set_cursor(static_cast<uint8_t>(col), static_cast<uint8_t>(first_pane_row + k / 16));
    }
}

void find_prompt() {
    begin_prompt();
    if (ed.pane == 'h')
        con_puts("Enter Hex Byte Value(s) to find; separate them by commas:\n");
    else
        con_puts("Enter ASCII String to find:\n");
    if (input_cancelled()) return end_prompt();
    if (read_token(ed.input_buf, sizeof ed.input_buf) == 0) return end_prompt();
    if (ed.pane == 'h') {
        ed.pattern_len =
            static_cast<uint16_t>(parse_byte_list(ed.input_buf, ed.pattern, sizeof ed.pattern));
    } else {
        // Read aside, so that an abandoned reply leaves the last pattern as it was.
        static_assert(sizeof EditorState::input_buf <= sizeof EditorState::pattern); // it fits
        size_t n = strlen(ed.input_buf);
        memcpy(ed.pattern, ed.input_buf, n);
        ed.pattern_len = static_cast<uint16_t>(n);
    }
    end_prompt();
    run_search();
}
