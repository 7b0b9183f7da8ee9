// Into a pipe the text goes by vmsplice: the pipe takes the pages themselves, so that
// the reader's copy out of them is the only one, instead of waiting on the pipe's lock
// while the writer copies in (1.3x to 2x the throughput of write). The pipe holds the
// pages, not their bytes: a page handed over is never written again, so that a reader
// that splices them onward still sees the text as it was. The text is made in fresh
// memory of huge pages, unmapped when all is handed over; small pages cost a fault and
// a clearing each, and measured slower than write.
#include "dump_output.h"

#include "file_io.h"
#include "monotonic_clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr size_t largest_huge_page = 4 << 20; // with larger ones, the dump writes
// The text leaves in writes of a quarter megabyte, or of a quarter of a pipe's size.
constexpr size_t flush_size = 1 << 18;
constexpr size_t largest_pipe = 64 << 20; // a pipe larger than this saves nothing more

// Clearing the fresh pages costs more than all else about them; a thread of its own
// makes each one ready while the dump fills the one before it (1.1x to 1.5x the
// throughput of the dump clearing them itself).
constexpr uint32_t page_wanted = 0;   // the maker makes the next page
constexpr uint32_t page_ready = 1;    // ready holds it
constexpr uint32_t pages_stopped = 2; // the dump has ended: make no more

void make_pages(PageMaker& m) {
    for (;;) {
        wait_while(m.state, page_ready);
        if (m.state.value.load(std::memory_order_acquire) == pages_stopped) return;
        char* p = huge_page_memory(m.size);
        if (p != nullptr) madvise(p, m.size, MADV_POPULATE_WRITE); // else the dump faults them in
        m.ready = p;
        uint32_t wanted = page_wanted;
        if (!m.state.value.compare_exchange_strong(wanted, page_ready)) { // stopped meanwhile
            if (p != nullptr) munmap(p, m.size);
            return;
        }
        wake_waiters(m.state);
    }
}

// The next fresh page from the maker, or made here without one; null when there is no
// memory for it.
char* take_page(PageMaker* m, size_t size) {
    if (m == nullptr) return huge_page_memory(size);
    wait_while(m->state, page_wanted);
    char* p = m->ready;
    set_signal(m->state, page_wanted);
    return p;
}

// Ends the maker's thread, and frees the page it has made when the dump did not take it.
void stop_pages(PageMaker& m, std::thread& maker) {
    const uint32_t was = m.state.value.exchange(pages_stopped, std::memory_order_acq_rel);
    set_signal(m.state, pages_stopped);
    maker.join();
    if (was == page_ready && m.ready != nullptr) munmap(m.ready, m.size);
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

Output output_kind() {
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) != 0) return Output::other;
    if (S_ISFIFO(st.st_mode)) return Output::pipe;
    return S_ISSOCK(st.st_mode) ? Output::socket : Output::other;
}

// When standard output is a pipe, makes it as large as the system allows, so that
// writer and reader wake each other far less often than with 64 KiB; returns the number
// of bytes to write at a time: a quarter of the pipe, which the dump refills as soon as
// the reader has taken it (whole-pipe writes wait for an empty pipe and measured slower),
// or flush_size for anything else.
size_t prepare_output(Output output) {
    if (output != Output::pipe) return flush_size;
    // The per-user pipe budget may refuse the largest size; a smaller one may still do.
    for (size_t size = pipe_max_size(); size > (64 << 10); size /= 2)
        if (fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(size)) >= 0) break;
    int size = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
    return size / 4 > static_cast<int>(flush_size) ? static_cast<size_t>(size / 4) : flush_size;
}

// Where the text goes next, the used bytes waiting at offset from of the mapping moved
// onto the next page not handed over, and how much of it to make before the next
// hand-over: whole pages, with room for one more piece past them. When less than a
// page would be left, the text moves to a fresh mapping and the old one goes; the pipe
// keeps the pages it holds.
void make_room(TextOut& t, size_t from) {
    size_t base = (from + t.page - 1) / t.page * t.page;
    if (base + t.page + t.block_room > t.mapped_size) {
        char* fresh = take_page(t.maker, t.mapped_size);
        if (fresh == nullptr) { // no more text is made, and none goes out
            if (t.write_errno == 0) t.write_errno = ENOMEM;
            t.room = 0;
            return;
        }
        memcpy(fresh, t.mapped + from, t.used);
        munmap(t.mapped, t.mapped_size);
        t.mapped = fresh;
        base = 0;
    } else {
        memmove(t.mapped + base, t.mapped + from, t.used);
    }
    t.text = t.mapped + base;
    t.room = std::min(t.out_size, t.mapped_size - base - t.block_room);
    t.room = t.room / t.page * t.page;
}

void send_text(TextOut& t, size_t n) {
    if (t.write_errno == 0)
        t.write_errno = t.mapped != nullptr ? splice_out(STDOUT_FILENO, t.text, n)
                                            : write_all(STDOUT_FILENO, t.text, n);
}

// Sends the first n bytes of the text out; the rest waits for the next hand-over.
void hand_over(TextOut& t, size_t n) {
    send_text(t, n);
    t.used -= n;
    if (t.mapped != nullptr)
        make_room(t, static_cast<size_t>(t.text - t.mapped) + n);
    else
        memmove(t.text, t.text + n, t.used);
}

void flush_text(TextOut& t) {
    send_text(t, t.used);
    t.used = 0;
    if (t.mapped != nullptr) make_room(t, static_cast<size_t>(t.text - t.mapped));
}

constexpr uint64_t progress_every_ns = 100000000; // at most ten lines a second

} // namespace

void PageFree::operator()(void* p) const {
    free(p);
}

PageBuffer page_buffer(size_t bytes) {
    bytes = (bytes + page_size - 1) / page_size * page_size;
    void* p = aligned_alloc(page_size, bytes);
    if (p == nullptr) throw std::bad_alloc();
    return PageBuffer(static_cast<char*>(p));
}

PageBuffer huge_page_buffer(size_t bytes) {
    const size_t huge = huge_page_size();
    if (huge == 0 || bytes > huge) return page_buffer(bytes);
    void* p = aligned_alloc(huge, huge);
    if (p == nullptr) throw std::bad_alloc();
    madvise(p, huge, MADV_HUGEPAGE);
    return PageBuffer(static_cast<char*>(p));
}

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

// It is mapped twice as large and cut down, since only memory on a boundary of its size
// can be a huge page.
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

int splice_out(int fd, const char* p, size_t n) {
    while (n > 0) {
        iovec v{const_cast<char*>(p), n};
        ssize_t w = vmsplice(fd, &v, 1, 0);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EINVAL || errno == ENOSYS || errno == EPERM))
            return write_all(fd, p, n);
        if (w < 0) return errno;
        if (w == 0) return EIO;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

void open_text_out(TextOut& t, size_t block_room) {
    t.output = output_kind();
    t.block_room = block_room;
    t.out_size = prepare_output(t.output);
    t.used = 0;
    t.write_errno = 0;
    t.maker = nullptr;
    t.mapped = nullptr;
    t.mapped_size = t.output == Output::pipe ? huge_page_size() : 0;
    t.page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    t.pages.size = t.mapped_size;
    t.pages.ready = nullptr;
    t.pages.state.value = page_wanted;
    t.pages.state.sleepers = 0;
    if (t.mapped_size != 0) t.mapped = huge_page_memory(t.mapped_size);
    if (t.mapped == nullptr) {
        t.mapped_size = 0;
        t.out = page_buffer(t.out_size + block_room);
        t.text = t.out.get();
        t.room = t.out_size;
        return;
    }
    try {
        t.making = std::thread(make_pages, std::ref(t.pages));
        t.maker = &t.pages;
    } catch (const std::system_error&) {
        // The dump then makes its pages itself.
    }
    make_room(t, 0);
}

void text_added(TextOut& t, size_t n) {
    t.used += n;
    // Whole chunks leave; the text past the chunk waits for the next one.
    if (t.used >= t.room) hand_over(t, t.room);
}

void write_out(TextOut& t, const char* p, size_t n) {
    if (t.used != 0) flush_text(t);
    if (t.write_errno == 0) t.write_errno = write_all(STDOUT_FILENO, p, n);
}

void close_text_out(TextOut& t) {
    send_text(t, t.used);
    t.used = 0;
    if (t.maker != nullptr) stop_pages(t.pages, t.making);
    t.maker = nullptr;
    if (t.mapped != nullptr) munmap(t.mapped, t.mapped_size);
    t.mapped = nullptr;
}

void start_progress(DumpProgress& pr, uint64_t size) {
    pr.shown = isatty(STDERR_FILENO) && !isatty(STDOUT_FILENO);
    pr.size = size;
    pr.start_ns = now_ns();
    pr.next_ns = pr.start_ns + progress_every_ns;
    pr.line_len = 0;
}

void show_progress(DumpProgress& pr, uint64_t done) {
    if (!pr.shown) return;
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
    write_all(STDERR_FILENO, line,
              static_cast<size_t>(n)); // a progress line is worth no error of its own
    pr.line_len = static_cast<size_t>(n) - 1;
}

void erase_progress(const DumpProgress& pr) {
    if (!pr.shown || pr.line_len == 0) return;
    char blank[96];
    size_t n = pr.line_len < sizeof blank - 2 ? pr.line_len : sizeof blank - 2;
    memset(blank, ' ', n + 2);
    blank[0] = '\r';
    blank[n + 1] = '\r';
    write_all(STDERR_FILENO, blank, n + 2);
}
