// The dump knows files through file_io and characters through cp437; it knows nothing
// of the screen or the keyboard. It is built for throughput, since it is the one job a
// user may run over gigabytes: large reads, tables made once, rows put together with
// fixed-size copies and vector shuffles instead of printf, large writes, and for a
// large file (unless the text goes into a pipe) several threads that make its text
// while one writes it, and into a pipe the pages of text themselves instead of copies,
// with a thread that makes the fresh pages ready.
#include "file_dump.h"

#include "cp437.h"
#include "file_io.h"
#include "monotonic_clock.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";
constexpr char column_header[] =
    "OFFSET  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  0123456789ABCDEF\n\n";
constexpr size_t column_header_len = sizeof column_header - 1;
constexpr size_t row_bytes = 16;
constexpr size_t block_rows = dump_block_size / row_bytes;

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
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_or_si128(part0, load16(pair_shuffles.blanks[0])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16),
                     _mm_or_si128(part1, load16(pair_shuffles.blanks[1])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32),
                     _mm_or_si128(part2, load16(pair_shuffles.blanks[2])));
    p[48] = ' ';
    return p + 49;
}

// The raw characters: a dot where the byte is below 0x20 or 0xFF.
char* put_raw_chars_sse2(__m128i v, char* p) {
    __m128i biased = _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80))); // signed compare
    __m128i control = _mm_cmplt_epi8(biased, _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80)));
    __m128i dot = _mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xFF))));
    __m128i text = _mm_or_si128(_mm_andnot_si128(dot, v), _mm_and_si128(dot, _mm_set1_epi8('.')));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), text);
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
__attribute__((target("ssse3"))) char* put_rows_ssse3(const DumpTables& t, const uint8_t* block,
                                                      const char* prefix, size_t prefix_len,
                                                      bool utf8, char* p) {
    for (size_t r = 0; r < block_rows; ++r) {
        p = put_row_ssse3(t, block + r * row_bytes, utf8, put_row_offset(prefix, prefix_len, r, p));
        *p++ = '\n';
    }
    return p;
}

bool vector_rows_possible() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

bool vector_rows = vector_rows_possible();
#else
bool vector_rows_possible() {
    return false;
}

constexpr bool vector_rows = false;
#endif

char* put_rows_plain(const DumpTables& t, const uint8_t* block, const char* prefix,
                     size_t prefix_len, bool utf8, char* p) {
    for (size_t r = 0; r < block_rows; ++r) {
        p = put_row_plain(t, block + r * row_bytes, utf8, put_row_offset(prefix, prefix_len, r, p));
        *p++ = '\n';
    }
    return p;
}

// A failed write's errno, or 0 when all n bytes reached fd.
int write_out(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return errno;
        if (w == 0) return EIO;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

// Into a pipe the text goes by vmsplice: the pipe takes the pages themselves, so that
// the reader's copy out of them is the only one, instead of waiting on the pipe's lock
// while the writer copies in (1.3x to 2x the throughput of write). The pipe holds the
// pages, not their bytes: a page handed over is never written again, so that a reader
// that splices them onward still sees the text as it was. The text is made in fresh
// memory of huge pages, unmapped when all is handed over; small pages cost a fault and
// a clearing each, and measured slower than write.
constexpr size_t largest_huge_page = 4 << 20; // with larger ones, the dump writes

// The size of the huge pages anonymous memory gets when it asks, 0 when it gets none.
size_t huge_page_size() {
    if (prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) == 1) return 0;
    char line[128] = {};
    FILE* f = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (f == nullptr) return 0;
    bool given = fgets(line, sizeof line, f) != nullptr &&
                 (strstr(line, "[always]") != nullptr || strstr(line, "[madvise]") != nullptr);
    fclose(f);
    f = fopen("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", "r");
    if (f == nullptr) return 0;
    unsigned long long n = 0;
    if (fscanf(f, "%llu", &n) != 1) n = 0;
    fclose(f);
    return given && n <= largest_huge_page ? static_cast<size_t>(n) : 0;
}

// One fresh huge page of size bytes, or null when there is no memory for it. It is
// mapped twice as large and cut down, since only memory on a boundary of its size can
// be a huge page.
char* huge_page_memory(size_t size) {
    void* p = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    char* start = static_cast<char*>(p);
    size_t before = (size - reinterpret_cast<uintptr_t>(start) % size) % size;
    if (before != 0) munmap(start, before);
    munmap(start + before + size, size - before);
    madvise(start + before, size, MADV_HUGEPAGE); // without it the text is only slower
    return start + before;
}

// Clearing the fresh pages costs more than all else about them; a thread of its own
// makes each one ready while the dump fills the one before it (1.1x to 1.5x the
// throughput of the dump clearing them itself).
struct PageMaker {
    size_t size;                // bytes of one huge page
    std::atomic<char*> ready;   // the next page, once made; null while it is being made
    std::atomic<bool> stopping; // the dump has ended: make no more
};

char no_memory; // ready holds its address when a page could not be had

void make_pages(PageMaker& m) {
    for (;;) {
        for (char* p; (p = m.ready.load(std::memory_order_acquire)) != nullptr &&
                      !m.stopping.load(std::memory_order_acquire);)
            m.ready.wait(p, std::memory_order_acquire);
        if (m.stopping.load(std::memory_order_acquire)) return;
        char* p = huge_page_memory(m.size);
        if (p != nullptr) madvise(p, m.size, MADV_POPULATE_WRITE); // else the dump faults them in
        m.ready.store(p != nullptr ? p : &no_memory, std::memory_order_release);
        m.ready.notify_one();
    }
}

// The next fresh page from the maker, or made here without one; null when there is no
// memory for it.
char* take_page(PageMaker* m, size_t size) {
    if (m == nullptr) return huge_page_memory(size);
    char* p;
    while ((p = m->ready.exchange(nullptr, std::memory_order_acq_rel)) == nullptr)
        m->ready.wait(nullptr, std::memory_order_acquire);
    m->ready.notify_one();
    return p != &no_memory ? p : nullptr;
}

void free_ready_page(PageMaker& m) {
    char* p = m.ready.exchange(nullptr, std::memory_order_acq_rel);
    if (p != nullptr && p != &no_memory) munmap(p, m.size);
}

// Ends the maker's thread: taking its page wakes it if it waits for that, and it may
// have finished one more before it saw the end.
void stop_pages(PageMaker& m, std::thread& maker) {
    m.stopping.store(true, std::memory_order_release);
    free_ready_page(m);
    m.ready.notify_one();
    maker.join();
    free_ready_page(m);
}

// A failed vmsplice's errno, or 0 when all n bytes reached the pipe fd. Where the
// system refuses vmsplice for the pipe, the rest goes by write.
int splice_out(int fd, const char* p, size_t n) {
    while (n > 0) {
        iovec v{const_cast<char*>(p), n};
        ssize_t w = vmsplice(fd, &v, 1, 0);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EINVAL || errno == ENOSYS || errno == EPERM))
            return write_out(fd, p, n);
        if (w < 0) return errno;
        if (w == 0) return EIO;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

// The dump keeps its own buffers instead of the editor's 256-byte window. A read of 256
// blocks still fits the processor's cache with its text (larger reads measured slower);
// the text leaves in writes of a quarter megabyte, or of a pipe's whole size.
constexpr size_t read_size = 1 << 16;
constexpr size_t flush_size = 1 << 18;
constexpr size_t page_size = 4096;
constexpr size_t largest_pipe = 64 << 20; // a pipe larger than this saves nothing more

// Memory that starts on a page boundary: the kernel copies into and out of it several
// times faster than into a place a few bytes past one.
struct PageFree {
    void operator()(void* p) const { free(p); }
};
template <typename T> std::unique_ptr<T[], PageFree> page_buffer(size_t n) {
    size_t bytes = (n * sizeof(T) + page_size - 1) / page_size * page_size;
    void* p = aligned_alloc(page_size, bytes);
    if (p == nullptr) throw std::bad_alloc();
    return std::unique_ptr<T[], PageFree>(static_cast<T*>(p));
}

// The largest pipe an unprivileged process may ask for, 0 when the system does not say.
size_t pipe_max_size() {
    FILE* f = fopen("/proc/sys/fs/pipe-max-size", "r");
    if (f == nullptr) return 0;
    unsigned long long n = 0;
    if (fscanf(f, "%llu", &n) != 1) n = 0;
    fclose(f);
    return n < largest_pipe ? static_cast<size_t>(n) : largest_pipe;
}

bool output_is_a_pipe() {
    struct stat st;
    return fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode);
}

// When standard output is a pipe, makes it as large as the system allows, so that
// writer and reader wake each other far less often than with 64 KiB; returns the number
// of bytes to write at a time: a quarter of the pipe, which the dump refills as soon as
// the reader has taken it (whole-pipe writes wait for an empty pipe and measured slower),
// or flush_size for anything else.
size_t prepare_output() {
    if (!output_is_a_pipe()) return flush_size;
    // The per-user pipe budget may refuse the largest size; a smaller one may still do.
    for (size_t size = pipe_max_size(); size > (64 << 10); size /= 2)
        if (fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(size)) >= 0) break;
    int size = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
    return size / 4 > static_cast<int>(flush_size) ? static_cast<size_t>(size / 4) : flush_size;
}

constexpr uint64_t progress_every_ns = 100000000; // at most ten lines a second

// The line on standard error that tells a person how far a long dump has come, when
// standard error is a terminal and the dump goes elsewhere.
struct DumpProgress {
    bool shown;        // whether standard error is a terminal to show it on
    uint64_t size;     // the file's length in bytes
    uint64_t start_ns; // when the dump began
    uint64_t next_ns;  // when the line may next be written
    size_t line_len;   // characters of the line on the terminal now, to blank them at the end
};

void show_progress(DumpProgress& pr, uint64_t done) {
    uint64_t now = now_ns();
    if (now < pr.next_ns) return;
    pr.next_ns = now + progress_every_ns;
    double seconds = static_cast<double>(now - pr.start_ns) / 1e9;
    char line[96];
    int n =
        snprintf(line, sizeof line, "\r%llu of %llu bytes (%u%%), %.0f MB/s ",
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(pr.size),
                 static_cast<unsigned>(pr.size == 0 ? 100 : done * 100 / pr.size),
                 static_cast<double>(done) / 1e6 / seconds);
    if (n <= 0) return;
    write_out(STDERR_FILENO, line,
              static_cast<size_t>(n)); // a progress line is worth no error of its own
    pr.line_len = static_cast<size_t>(n) - 1;
}

void erase_progress(const DumpProgress& pr) {
    if (pr.line_len == 0) return;
    char blank[96];
    size_t n = pr.line_len < sizeof blank - 2 ? pr.line_len : sizeof blank - 2;
    memset(blank, ' ', n + 2);
    blank[0] = '\r';
    blank[n + 1] = '\r';
    write_out(STDERR_FILENO, blank, n + 2);
}

// One dump on its way from the file to standard output.
struct DumpRun {
    int fd;                                  // the file, open for reading
    bool utf8;                               // character column as UTF-8 glyphs, else raw bytes
    std::unique_ptr<uint8_t[], PageFree> in; // the last read, read_size bytes
    std::unique_ptr<char[], PageFree> out;   // text not yet written, when it goes by write()
    size_t out_size;                         // bytes of text written at a time
    char* text;                              // where the text not yet handed over begins
    size_t used;                             // bytes of text waiting at text
    size_t room;                             // bytes of text made before they are handed over
    char* mapped;          // with handed pages, the fresh memory the text is made in, else null
    PageMaker* maker;      // the thread that makes the next of them, null when there is none
    size_t mapped_size;    // its length in bytes
    size_t page;           // the system's memory page in bytes: the pipe holds pages of text
    int read_errno;        // the error that stopped reading, 0 at the end of the file
    int write_errno;       // the error that stopped writing, 0 while all went out
    uint64_t failed_at;    // the file offset where reading failed
    DumpProgress progress; // the line on standard error
};

// Where the text goes next, the used bytes waiting at offset from of the mapping moved
// onto the next page not handed over, and how much of it to make before the next
// hand-over: whole pages, with room for one more block past them. When less than a
// page would be left, the text moves to a fresh mapping and the old one goes; the pipe
// keeps the pages it holds.
void make_room(DumpRun& run, size_t from) {
    size_t base = (from + run.page - 1) / run.page * run.page;
    if (base + run.page + dump_block_text_max > run.mapped_size) {
        char* fresh = take_page(run.maker, run.mapped_size);
        if (fresh == nullptr) { // no more text is made, and none goes out
            if (run.write_errno == 0) run.write_errno = ENOMEM;
            run.room = 0;
            return;
        }
        memcpy(fresh, run.mapped + from, run.used);
        munmap(run.mapped, run.mapped_size);
        run.mapped = fresh;
        base = 0;
    } else {
        memmove(run.mapped + base, run.mapped + from, run.used);
    }
    run.text = run.mapped + base;
    run.room = std::min(run.out_size, run.mapped_size - base - dump_block_text_max);
    run.room = run.room / run.page * run.page;
}

void send_text(DumpRun& run, size_t n) {
    if (run.write_errno == 0)
        run.write_errno = run.mapped != nullptr ? splice_out(STDOUT_FILENO, run.text, n)
                                                : write_out(STDOUT_FILENO, run.text, n);
}

// Sends the first n bytes of the text out; the rest waits for the next hand-over.
void hand_over(DumpRun& run, size_t n) {
    send_text(run, n);
    run.used -= n;
    if (run.mapped != nullptr)
        make_room(run, static_cast<size_t>(run.text - run.mapped) + n);
    else
        memcpy(run.text, run.text + n, run.used);
}

// The last of the text: nothing is made after it.
void flush_text(DumpRun& run) {
    send_text(run, run.used);
    run.used = 0;
}

// What one read of the file gave: the bytes read, those shown (whole blocks, a short
// last block zero-filled; a block cut short by an error is not shown), and the error
// that stopped the read.
struct ChunkRead {
    size_t got;
    size_t shown;
    int error;
};

// Reads up to read_size bytes at offset into in (room for read_size).
ChunkRead read_chunk(int fd, uint64_t offset, uint8_t* in) {
    ChunkRead r{};
    r.got = read_at(fd, offset, in, read_size, &r.error);
    r.shown = r.got / dump_block_size * dump_block_size;
    if (r.shown < r.got && r.error == 0) {
        memset(in + r.got, 0, r.shown + dump_block_size - r.got);
        r.shown += dump_block_size;
    }
    return r;
}

// Reads up to read_size bytes at offset and adds their blocks to the text, writing it
// out whenever a chunk of out_size bytes is full. Returns the count read.
size_t dump_chunk(DumpRun& run, uint64_t offset) {
    uint8_t* in = run.in.get();
    ChunkRead r = read_chunk(run.fd, offset, in);
    if (r.error != 0) {
        run.read_errno = r.error;
        run.failed_at = offset + r.got;
    }
    for (size_t i = 0; i < r.shown && run.write_errno == 0; i += dump_block_size) {
        run.used += dump_sector(in + i, offset + i, run.utf8, run.text + run.used);
        // Whole chunks leave; the text past the chunk waits for the next one.
        if (run.used >= run.room) hand_over(run, run.room);
    }
    return r.got;
}

// A large file is put together by several threads at once, each making whole slices
// of it into text of its own, while the calling thread writes the slices out in the
// file's order: the same text and the same errors as with one thread, only sooner.
// Workers may read slices past the one that fails or ends the file; none of their
// text is written.
constexpr size_t slice_size = 2 * read_size; // bytes of the file in one slice
constexpr size_t slice_text_max = slice_size / dump_block_size * dump_block_text_max;
constexpr uint64_t sliced_from = 4 << 20; // below this, starting the threads does not pay
constexpr unsigned most_workers = 8;     // more took more memory (two slices each) for little speed
constexpr unsigned slots_per_worker = 2; // one slice written out while the next is made
constexpr uint64_t slot_abandoned = UINT64_MAX; // taken, when the writer has stopped

// One slice's text and how its reading ended; a worker fills it, the writer empties it.
struct alignas(64) DumpSlice {
    std::atomic<uint64_t> made;             // times the slot was filled
    std::atomic<uint64_t> taken;            // times it was written out, or slot_abandoned
    std::unique_ptr<char[], PageFree> text; // slice_text_max bytes
    size_t used;                            // bytes of text
    size_t got;                             // bytes of the file read; short at its end
    int read_errno;                         // the error that stopped reading, else 0
    uint64_t failed_at;                     // with read_errno, the offset where it failed
};

// The workers' common record: worker w makes slices w, w + workers, w + 2 workers, ...
// into its own slots w * slots_per_worker and the next.
struct SlicedDump {
    int fd;                        // the file, open for reading
    bool utf8;                     // character column as UTF-8 glyphs, else raw bytes
    std::atomic<unsigned> workers; // 0 until all workers have started
    std::unique_ptr<DumpSlice[]> slots;
};

DumpSlice& slice_slot(SlicedDump& d, unsigned workers, uint64_t k) {
    uint64_t round = k / workers;
    return d.slots[(k % workers) * slots_per_worker + round % slots_per_worker];
}

// Reads slice k into s and makes its text, read_size bytes at a time as one thread
// reads them, stopping where the file or a read ends short.
void make_slice(const SlicedDump& d, uint64_t k, uint8_t* in, DumpSlice& s) {
    const uint64_t start = k * slice_size;
    s.used = 0;
    s.got = 0;
    s.read_errno = 0;
    for (size_t piece = 0; piece < slice_size; piece += read_size) {
        ChunkRead r = read_chunk(d.fd, start + piece, in);
        for (size_t i = 0; i < r.shown; i += dump_block_size)
            s.used += dump_sector(in + i, start + piece + i, d.utf8, s.text.get() + s.used);
        s.got += r.got;
        if (r.error != 0) {
            s.read_errno = r.error;
            s.failed_at = start + piece + r.got;
        }
        if (r.got < read_size) return;
    }
}

void slice_worker(SlicedDump& d, unsigned w) {
    d.workers.wait(0, std::memory_order_acquire);
    const unsigned workers = d.workers.load(std::memory_order_acquire);
    auto in = page_buffer<uint8_t>(read_size);
    for (uint64_t round = 0;; ++round) {
        uint64_t k = w + round * workers;
        DumpSlice& s = slice_slot(d, workers, k);
        const uint64_t use = round / slots_per_worker;
        for (uint64_t t; (t = s.taken.load(std::memory_order_acquire)) != use;) {
            if (t == slot_abandoned) return;
            s.taken.wait(t, std::memory_order_acquire);
        }
        make_slice(d, k, in.get(), s);
        const bool last = s.got < slice_size; // no slice after it holds any of the file
        s.made.store(use + 1, std::memory_order_release);
        s.made.notify_one();
        if (last) return;
    }
}

// Writes the slices' text in order, until one ends the file or a write fails.
void write_slices(DumpRun& run, SlicedDump& d, unsigned workers) {
    uint64_t offset = 0;
    for (uint64_t k = 0;; ++k) {
        DumpSlice& s = slice_slot(d, workers, k);
        const uint64_t use = k / workers / slots_per_worker;
        for (uint64_t m; (m = s.made.load(std::memory_order_acquire)) != use + 1;)
            s.made.wait(m, std::memory_order_acquire);
        for (size_t at = 0; at < s.used && run.write_errno == 0; at += run.out_size)
            run.write_errno =
                write_out(STDOUT_FILENO, s.text.get() + at, std::min(run.out_size, s.used - at));
        offset += s.got;
        if (s.read_errno != 0) {
            run.read_errno = s.read_errno;
            run.failed_at = s.failed_at;
        }
        const bool last = s.got < slice_size || run.write_errno != 0;
        s.taken.store(use + 1, std::memory_order_release);
        s.taken.notify_one();
        if (last) return;
        if (run.progress.shown) show_progress(run.progress, offset);
    }
}

// The processors this process may run on.
unsigned usable_cpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

// Whether standard output is a pipe or a socket: its reader takes the text more slowly
// than one thread makes it, and text written from the cache of the thread that made it
// goes through faster than the slices of other threads.
bool output_is_a_stream() {
    struct stat st;
    return fstat(STDOUT_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// How many threads should make the text of a file of size bytes; 0 for none, when the
// calling thread does best alone.
unsigned slice_workers(int fd, uint64_t size) {
    struct stat st;
    if (size < sliced_from || fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)))
        return 0;
    if (output_is_a_stream()) return 0;
    unsigned workers = std::min(usable_cpus() - 1, most_workers);
    return workers >= 2 ? workers : 0;
}

// The dump after its header with wanted workers; returns false, having read nothing,
// when not one of them could be started.
bool dump_in_slices(DumpRun& run, unsigned wanted) {
    SlicedDump d{run.fd, run.utf8, {0}, std::make_unique<DumpSlice[]>(wanted * slots_per_worker)};
    for (unsigned i = 0; i < wanted * slots_per_worker; ++i)
        d.slots[i].text = page_buffer<char>(slice_text_max);
    std::vector<std::thread> threads;
    try {
        for (unsigned w = 0; w < wanted; ++w) threads.emplace_back(slice_worker, std::ref(d), w);
    } catch (const std::system_error&) {
        // Fewer threads than wanted make the same text.
    }
    const auto workers = static_cast<unsigned>(threads.size());
    d.workers.store(workers, std::memory_order_release);
    d.workers.notify_all();
    if (workers != 0) write_slices(run, d, workers);
    for (unsigned i = 0; i < wanted * slots_per_worker; ++i) {
        d.slots[i].taken.store(slot_abandoned, std::memory_order_release);
        d.slots[i].taken.notify_all();
    }
    for (std::thread& t : threads) t.join();
    return workers != 0;
}

void dump_whole(DumpRun& run, const char* name) {
    uint64_t size = file_length(run.fd);
    std::string header = dump_header(name, size);
    run.write_errno = write_out(STDOUT_FILENO, header.data(), header.size());
    run.progress.size = size;
    run.progress.start_ns = now_ns();
    run.progress.next_ns = run.progress.start_ns + progress_every_ns;
    if (run.write_errno == 0) {
        unsigned workers = slice_workers(run.fd, size);
        if (workers != 0 && dump_in_slices(run, workers)) {
            if (run.progress.shown) erase_progress(run.progress);
            return;
        }
    }
    uint64_t offset = 0;
    while (run.write_errno == 0) {
        size_t got = dump_chunk(run, offset);
        offset += got;
        if (got < read_size) break;
        if (run.progress.shown) show_progress(run.progress, offset);
    }
    flush_text(run);
    if (run.progress.shown) erase_progress(run.progress);
}

} // namespace

std::string dump_header(const char* name, uint64_t size) {
    char digits[16];
    size_t n = 0;
    do {
        digits[n++] = hex_digits[size & 15];
        size >>= 4;
    } while (size != 0);
    std::string header = "File: ";
    header += name;
    header += "    Size: ";
    while (n > 0) header += digits[--n];
    header += "h Bytes\n\n";
    return header;
}

size_t dump_sector(const uint8_t* block, uint64_t offset, bool utf8, char* out) {
    const DumpTables& t = tables();
    char prefix[16] = {};
    size_t prefix_len = offset_prefix(offset, prefix);
    char* p = out;
    memcpy(p, column_header, column_header_len);
    p += column_header_len;
#if defined(__x86_64__)
    if (vector_rows)
        p = put_rows_ssse3(t, block, prefix, prefix_len, utf8, p);
    else
#endif
        p = put_rows_plain(t, block, prefix, prefix_len, utf8, p);
    *p++ = '\n';
    return static_cast<size_t>(p - out);
}

std::string dump_blocks(const uint8_t* data, size_t len, uint64_t start, bool utf8) {
    std::string text;
    char out[dump_block_text_max];
    for (size_t i = 0; i < len; i += dump_block_size) {
        uint8_t block[dump_block_size] = {};
        memcpy(block, data + i, len - i < dump_block_size ? len - i : dump_block_size);
        text.append(out, dump_sector(block, start + i, utf8, out));
    }
    return text;
}

bool use_dump_vector_rows(bool wanted) {
#if defined(__x86_64__)
    vector_rows = wanted && vector_rows_possible();
    return vector_rows;
#else
    return wanted && vector_rows_possible();
#endif
}

DumpEnd dump_file(int fd, const char* name) {
    fflush(stdout); // the dump itself bypasses stdio
    DumpRun run{};
    run.fd = fd;
    run.utf8 = cp437_utf8_locale;
    run.out_size = prepare_output();
    run.in = page_buffer<uint8_t>(read_size);
    run.mapped_size = output_is_a_pipe() ? huge_page_size() : 0;
    run.page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (run.mapped_size != 0) run.mapped = huge_page_memory(run.mapped_size);
    if (run.mapped != nullptr) {
        make_room(run, 0);
    } else {
        run.out = page_buffer<char>(run.out_size + dump_block_text_max);
        run.text = run.out.get();
        run.room = run.out_size;
    }
    run.progress.shown = isatty(STDERR_FILENO) && !isatty(STDOUT_FILENO);
    PageMaker pages{run.mapped_size, {nullptr}, {false}};
    std::thread maker;
    if (run.mapped != nullptr) {
        try {
            maker = std::thread(make_pages, std::ref(pages));
            run.maker = &pages;
        } catch (const std::system_error&) {
            // The dump then makes its pages itself.
        }
    }
    dump_whole(run, name);
    if (run.maker != nullptr) stop_pages(pages, maker);
    if (run.mapped != nullptr) munmap(run.mapped, run.mapped_size);
    return {run.write_errno, run.read_errno, run.failed_at};
}
