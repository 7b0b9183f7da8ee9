// The dump knows files through file_io and characters through cp437; it knows nothing
// of the screen or the keyboard. It is built for throughput, since it is the one job a
// user may run over gigabytes: large reads, rows made by the fastest builder the
// processor has (dump_rows), large writes, for a large file (unless the text goes into
// a pipe) several threads that make its text while one writes it, and into a pipe the
// pages of text themselves instead of copies, with a thread that makes the fresh pages
// ready.
#include "dump_mode.h"

#include "cp437_terminal.h"
#include "dump_colour.h"
#include "dump_layout.h"
#include "dump_rows.h"
#include "file_io.h"
#include "monotonic_clock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/futex.h>
#include <memory>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A number one thread sets and others wait on, asleep: the C++ library's waits spin and
// yield first, which took the threaded dump two to three times one thread's processor
// time and made its wall time jump from run to run. A waiter that is about to sleep
// says so first, so that setting the number costs a system call only when one waits.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free); // the futex is its number
struct Signal {
    std::atomic<uint32_t> value;    // the number waited on
    std::atomic<uint32_t> sleepers; // threads that may be asleep on it
};

void wait_while(Signal& s, uint32_t old) {
    while (s.value.load(std::memory_order_acquire) == old) {
        s.sleepers.fetch_add(1, std::memory_order_seq_cst);
        if (s.value.load(std::memory_order_seq_cst) == old)
            syscall(SYS_futex, &s.value, FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
        s.sleepers.fetch_sub(1, std::memory_order_relaxed);
    }
}

// Wakes the threads that wait on s, after its value was changed.
void wake_waiters(Signal& s) {
    if (s.sleepers.load(std::memory_order_seq_cst) != 0)
        syscall(SYS_futex, &s.value, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void set_signal(Signal& s, uint32_t value) {
    s.value.store(value, std::memory_order_seq_cst);
    wake_waiters(s);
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
    size_t size;  // bytes of one huge page
    char* ready;  // the next page once made, null when there was no memory for it
    Signal state; // page_wanted, page_ready or pages_stopped
};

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

// A failed vmsplice's errno, or 0 when all n bytes reached the pipe fd. Where the
// system refuses vmsplice for the pipe, the rest goes by write.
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

// The line above a block's rows and the empty line after it.
char* put_column_line(char* p) {
    memcpy(p, dump_column_line.data(), dump_column_line.size());
    p += dump_column_line.size();
    memcpy(p, "\n\n", 2);
    return p + 2;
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
    write_all(STDERR_FILENO, line,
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
    write_all(STDERR_FILENO, blank, n + 2);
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
    DataStretch data;      // where the file's data lie, as last asked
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
                                                : write_all(STDOUT_FILENO, run.text, n);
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
// last block zero-filled; a block cut short by an error is not shown), whether all of
// them lay in a hole, and the error that stopped the read.
struct ChunkRead {
    size_t got;
    size_t shown;
    bool hole;
    int error;
};

// Reads up to read_size bytes at offset into in (room for read_size). What lies in a
// hole is not read but zeroed; data tells where the file's data lie, asked anew past
// its end.
ChunkRead read_chunk(int fd, uint64_t offset, uint8_t* in, DataStretch& data) {
    ChunkRead r{};
    size_t zeroed = 0;
    while (r.got < read_size && r.error == 0) {
        const uint64_t at = offset + r.got;
        if (at >= data.end) data = data_from(fd, at);
        const size_t left = read_size - r.got;
        if (data.start > at) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(left, data.start - at));
            memset(in + r.got, 0, n);
            r.got += n;
            zeroed += n;
            continue;
        }
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, data.end - at));
        size_t got = read_at(fd, at, in + r.got, n, &r.error);
        r.got += got;
        if (got < n) break;
    }
    r.hole = r.got == read_size && zeroed == read_size;
    r.shown = r.got / dump_block_size * dump_block_size;
    if (r.shown < r.got && r.error == 0) {
        memset(in + r.got, 0, r.shown + dump_block_size - r.got);
        r.shown += dump_block_size;
    }
    return r;
}

// The text of a chunk's block i: a block in a hole from the rows of zeros, made once.
size_t chunk_block_text(const ChunkRead& r, const uint8_t* in, size_t i, uint64_t offset, bool utf8,
                        char* out) {
    if (!r.hole) return dump_sector(in + i, offset, utf8, out);
    char* p = put_column_line(out);
    p = put_zero_block_rows(offset, p);
    *p++ = '\n';
    return static_cast<size_t>(p - out);
}

// Reads up to read_size bytes at offset and adds their blocks to the text, writing it
// out whenever a chunk of out_size bytes is full. Returns the count read.
size_t dump_chunk(DumpRun& run, uint64_t offset) {
    uint8_t* in = run.in.get();
    ChunkRead r = read_chunk(run.fd, offset, in, run.data);
    if (r.error != 0) {
        run.read_errno = r.error;
        run.failed_at = offset + r.got;
    }
    for (size_t i = 0; i < r.shown && run.write_errno == 0; i += dump_block_size) {
        run.used += chunk_block_text(r, in, i, offset + i, run.utf8, run.text + run.used);
        // Whole chunks leave; the text past the chunk waits for the next one.
        if (run.used >= run.room) hand_over(run, run.room);
    }
    return r.got;
}

// A large file is put together by several threads at once, each making whole slices
// of it into text of its own, while the calling thread writes the slices out in the
// file's order: the same text and the same errors as with one thread, only sooner.
// Workers may read slices past the one that fails or ends the file; none of their
// text is written. Into a pipe that takes pages, each slice is made into fresh huge
// pages of its own, which the pipe gets and nothing writes again.
// Slices of a quarter megabyte: with smaller ones, the threads woke each other so often
// that waking cost a fifth of the processor time; their text still fits one huge page.
constexpr size_t slice_size = 4 * read_size; // bytes of the file in one slice
constexpr size_t slice_text_max = slice_size / dump_block_size * dump_block_text_max;
constexpr uint64_t sliced_from = 4 << 20; // below this, starting the threads does not pay
constexpr unsigned most_workers = 8;     // more took more memory (two slices each) for little speed
constexpr unsigned slots_per_worker = 2; // one slice written out while the next is made
constexpr uint32_t slot_abandoned = UINT32_MAX; // taken, when the writer has stopped

// One slice's text and how its reading ended; a worker fills it, the writer empties it.
struct alignas(64) DumpSlice {
    Signal made;                           // times the slot was filled
    Signal taken;                          // times it was written out, or slot_abandoned
    std::unique_ptr<char[], PageFree> own; // the slot's memory, when the text goes by write
    char* text;         // where the text is made: in own, or in fresh pages; null when none was had
    size_t used;        // bytes of text
    size_t got;         // bytes of the file read; short at its end
    int read_errno;     // the error that stopped reading, else 0
    uint64_t failed_at; // with read_errno, the offset where it failed
};

// The workers' common record: worker w makes slices w, w + workers, w + 2 workers, ...
// into its own slots w * slots_per_worker and the next.
struct SlicedDump {
    int fd;             // the file, open for reading
    bool utf8;          // character column as UTF-8 glyphs, else raw bytes
    size_t handed_size; // with fresh pages for each slice, their bytes, else 0
    Signal workers;     // 0 until all workers have started
    std::unique_ptr<DumpSlice[]> slots;
};

DumpSlice& slice_slot(SlicedDump& d, unsigned workers, uint64_t k) {
    uint64_t round = k / workers;
    return d.slots[(k % workers) * slots_per_worker + round % slots_per_worker];
}

// Reads slice k into s and makes its text, read_size bytes at a time as one thread
// reads them, stopping where the file or a read ends short.
void make_slice(const SlicedDump& d, uint64_t k, uint8_t* in, DataStretch& data, DumpSlice& s) {
    const uint64_t start = k * slice_size;
    s.used = 0;
    s.got = 0;
    s.read_errno = 0;
    for (size_t piece = 0; piece < slice_size; piece += read_size) {
        ChunkRead r = read_chunk(d.fd, start + piece, in, data);
        for (size_t i = 0; i < r.shown; i += dump_block_size)
            s.used += chunk_block_text(r, in, i, start + piece + i, d.utf8, s.text + s.used);
        s.got += r.got;
        if (r.error != 0) {
            s.read_errno = r.error;
            s.failed_at = start + piece + r.got;
        }
        if (r.got < read_size) return;
    }
}

void slice_worker(SlicedDump& d, unsigned w) {
    wait_while(d.workers, 0);
    const unsigned workers = d.workers.value.load(std::memory_order_acquire);
    auto in = page_buffer<uint8_t>(read_size);
    DataStretch data{0, 0};
    for (uint64_t round = 0;; ++round) {
        uint64_t k = w + round * workers;
        DumpSlice& s = slice_slot(d, workers, k);
        const auto use = static_cast<uint32_t>(round / slots_per_worker);
        for (uint32_t t; (t = s.taken.value.load(std::memory_order_acquire)) != use;) {
            if (t == slot_abandoned) return;
            wait_while(s.taken, t);
        }
        if (d.handed_size != 0) {
            s.text = huge_page_memory(d.handed_size);
            if (s.text != nullptr) madvise(s.text, d.handed_size, MADV_POPULATE_WRITE);
        }
        if (s.text != nullptr) make_slice(d, k, in.get(), data, s);
        const bool last = s.text == nullptr || s.got < slice_size; // no slice after it is written
        set_signal(s.made, use + 1);
        if (last) return;
    }
}

// Writes the slices' text in order, until one ends the file or a write fails.
void write_slices(DumpRun& run, SlicedDump& d, unsigned workers) {
    uint64_t offset = 0;
    for (uint64_t k = 0;; ++k) {
        DumpSlice& s = slice_slot(d, workers, k);
        const auto use = static_cast<uint32_t>(k / workers / slots_per_worker);
        // At a round's first slice the writer sleeps until the round's last is made, so
        // that it wakes once a round, not once a slice: the slices of a round are made
        // side by side, and every worker makes its slice of a round that is written.
        if (k % workers == 0) wait_while(slice_slot(d, workers, k + workers - 1).made, use);
        wait_while(s.made, use);
        if (s.text == nullptr) {
            run.write_errno = ENOMEM; // no fresh page for the text: none goes out
        } else if (d.handed_size != 0) {
            run.write_errno = splice_out(STDOUT_FILENO, s.text, s.used);
            munmap(s.text, d.handed_size); // the pipe keeps the pages it holds
            s.text = nullptr;
        } else {
            for (size_t at = 0; at < s.used && run.write_errno == 0; at += run.out_size)
                run.write_errno =
                    write_all(STDOUT_FILENO, s.text + at, std::min(run.out_size, s.used - at));
        }
        offset += s.got;
        if (s.read_errno != 0) {
            run.read_errno = s.read_errno;
            run.failed_at = s.failed_at;
        }
        const bool last = s.got < slice_size || run.write_errno != 0;
        set_signal(s.taken, use + 1);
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
// calling thread does best alone. Its writing waits asleep for the most part, so there
// is a worker for every processor, two of them on two. Into a socket there is none: text
// written from the cache of the thread that made it goes through faster than the
// slices of other threads.
unsigned slice_workers(int fd, uint64_t size, Output output) {
    struct stat st;
    if (size < sliced_from || fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)))
        return 0;
    if (output == Output::socket) return 0;
    unsigned cpus = usable_cpus();
    return cpus >= 2 ? std::min(cpus, most_workers) : 0;
}

// The dump after its header with wanted workers; returns false, having read nothing,
// when not one of them could be started.
bool dump_in_slices(DumpRun& run, unsigned wanted) {
    // A fresh page for each slice where one holds a slice's text; else the text is
    // written from memory of the slot's own.
    const size_t handed =
        run.mapped != nullptr && slice_text_max <= run.mapped_size ? run.mapped_size : 0;
    SlicedDump d{run.fd,
                 run.utf8,
                 handed,
                 {{0}, {0}},
                 std::make_unique<DumpSlice[]>(wanted * slots_per_worker)};
    for (unsigned i = 0; i < wanted * slots_per_worker && handed == 0; ++i) {
        d.slots[i].own = page_buffer<char>(slice_text_max);
        d.slots[i].text = d.slots[i].own.get();
    }
    std::vector<std::thread> threads;
    try {
        for (unsigned w = 0; w < wanted; ++w) threads.emplace_back(slice_worker, std::ref(d), w);
    } catch (const std::system_error&) {
        // Fewer threads than wanted make the same text.
    }
    const auto workers = static_cast<unsigned>(threads.size());
    set_signal(d.workers, workers);
    if (workers != 0) write_slices(run, d, workers);
    for (unsigned i = 0; i < wanted * slots_per_worker; ++i)
        set_signal(d.slots[i].taken, slot_abandoned);
    for (std::thread& t : threads) t.join();
    for (unsigned i = 0; i < wanted * slots_per_worker && handed != 0; ++i)
        if (d.slots[i].text != nullptr) munmap(d.slots[i].text, handed);
    return workers != 0;
}

void dump_whole(DumpRun& run, const char* name) {
    uint64_t size = file_length(run.fd);
    std::string header = dump_header(name, size);
    run.write_errno = write_all(STDOUT_FILENO, header.data(), header.size());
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
    char* p = put_column_line(out);
    p = put_block_rows(block, offset, utf8, p);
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
    // A terminal gets the text in colour, made its own way; everything else the plain text.
    if (dump_in_colour()) return dump_file_coloured(fd, name);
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
    PageMaker pages{run.mapped_size, nullptr, {{page_wanted}, {0}}};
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
