// The dump knows files through file_io and characters through cp437; it knows nothing
// of the screen or the keyboard. It is built for throughput, since it is the one job a
// user may run over gigabytes: large reads, rows made by the fastest builder the
// processor has (dump_rows), large writes, for a large file (unless the text goes into
// a pipe) several threads that make its text while one writes it, and into a pipe the
// pages of text themselves instead of copies, with a thread that makes the fresh pages
// ready.
#include "file_dump.h"

#include "cp437.h"
#include "dump_layout.h"
#include "dump_rows.h"
#include "file_io.h"
#include "monotonic_clock.h"

#include <algorithm>
#include <atomic>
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

namespace {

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

// What standard output is, asked once: it decides how the text is sent.
enum class Output { other, pipe, socket };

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
    Output output;                           // what standard output is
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

// How many threads should make the text of a file of size bytes; 0 for none, when the
// calling thread does best alone. Into a pipe or a socket that is always so: its reader
// takes the text more slowly than one thread makes it, and text written from the cache
// of the thread that made it goes through faster than the slices of other threads.
unsigned slice_workers(int fd, uint64_t size, Output output) {
    struct stat st;
    if (size < sliced_from || fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)))
        return 0;
    if (output != Output::other) return 0;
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
        unsigned workers = slice_workers(run.fd, size, run.output);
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
    char digits[24];
    snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(size));
    std::string header(dump_file_lead);
    header.append(name).append(dump_size_lead).append(digits).append(dump_size_end);
    return header.append("\n\n");
}

size_t dump_sector(const uint8_t* block, uint64_t offset, bool utf8, char* out) {
    char* p = out;
    memcpy(p, dump_column_line.data(), dump_column_line.size());
    p += dump_column_line.size();
    memcpy(p, "\n\n", 2);
    p = put_block_rows(block, offset, utf8, p + 2);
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

DumpEnd dump_file(int fd, const char* name) {
    fflush(stdout); // the dump itself bypasses stdio
    DumpRun run{};
    run.fd = fd;
    run.utf8 = cp437_utf8_locale;
    run.output = output_kind();
    run.out_size = prepare_output(run.output);
    run.in = page_buffer<uint8_t>(read_size);
    run.mapped_size = run.output == Output::pipe ? huge_page_size() : 0;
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
