// The dump is built for throughput, since it is the one job a user may run over
// gigabytes: large reads, rows made by the fastest builder the processor has
// (dump_rows), large writes, and for a large file (unless the text goes into a socket or
// is coloured) several threads that make its text while one writes it.
#include "dump_mode.h"

#include "dump_colour.h"
#include "dump_layout.h"
#include "dump_output.h"
#include "dump_text.h"
#include "report_text.h"
#include "usable_cpus.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// One dump on its way from the file to standard output.
struct DumpRun {
    int fd{};                // the file, open for reading
    DumpFormat format{};     // how its blocks are written
    DumpSpan span{};         // the blocks asked for
    HoleMap holes{};         // where the file's data lie
    TextOut out{};           // the text on its way out
    DumpProgress progress{}; // the line on standard error
    PageBuffer in{};         // the last read, read_size bytes
    uint64_t reached{};      // where reading stopped
    bool ended_short{};      // it stopped at the file's end, just past bytes it read
    int read_errno{};        // the error that stopped reading, 0 at the end of the file
    uint64_t failed_at{};    // the file offset where reading failed
};

// One block of a chunk read: its 256 bytes, the file offset of the first, whether they
// all lie in a hole, and whether they all are the file's (a short last block is not).
struct Block {
    const uint8_t* bytes;
    uint64_t offset;
    bool hole;
    bool whole;
};

// What makes block text for one thread: the format, the offset of the dump's first block,
// and in colour the room where a block's plain text is made before its colours go in.
struct BlockMaker {
    DumpFormat format;
    uint64_t first;
    PageBuffer plain;
};

BlockMaker block_maker(const DumpFormat& format, uint64_t first) {
    return {.format = format,
            .first = first,
            .plain = format.colour ? page_buffer(dump_block_text_max) : nullptr};
}

bool all_zero(const uint8_t* bytes) {
    uint64_t any = 0;
    for (size_t i = 0; i < dump_block_size; i += sizeof any) {
        uint64_t w;
        memcpy(&w, bytes + i, sizeof w);
        any |= w;
    }
    return any == 0;
}

// Whether b is written as the line "*": after the dump's first block, which gives the
// offset the stars count on from, a whole block of zeros.
bool skipped(const BlockMaker& m, const Block& b) {
    return m.format.autoskip && b.whole && b.offset != m.first && (b.hole || all_zero(b.bytes));
}

// The one function that makes a block's text, for every path (one thread, the workers,
// the holes), into out (room for block_text_max(format)); returns its length. A block in
// a hole comes from the rows of zeros, made once; in colour, the plain text gets the
// colours put in.
size_t block_text(const BlockMaker& m, const Block& b, char* out) {
    const DumpFormat& f = m.format;
    if (skipped(m, b)) {
        memcpy(out, dump_zero_block_line.data(), dump_zero_block_line.size());
        out[dump_zero_block_line.size()] = '\n';
        return dump_zero_block_line.size() + 1;
    }
    if (f.colour) {
        const size_t len = dump_sector(b.bytes, b.offset, f.utf8, m.plain.get());
        return colour_block_text(b.bytes, m.plain.get(), len, f.utf8, out);
    }
    return b.hole ? dump_zero_sector(b.offset, out) : dump_sector(b.bytes, b.offset, f.utf8, out);
}

// The most text block_text makes of one block.
size_t block_text_max(const DumpFormat& format) {
    return format.colour ? colour_block_text_max : dump_block_text_max;
}

// The blocks of a chunk read at offset, each sent out as soon as it is made.
void put_chunk(DumpRun& run, const BlockMaker& m, const ChunkRead& r, uint64_t offset) {
    const uint8_t* in = reinterpret_cast<const uint8_t*>(run.in.get());
    for (size_t i = 0; i < r.shown && run.out.write_errno == 0; i += dump_block_size) {
        const Block b{.bytes = in + i,
                      .offset = offset + i,
                      .hole = r.hole,
                      .whole = i + dump_block_size <= r.got};
        text_added(run.out, block_text(m, b, text_end(run.out)));
    }
}

// The one reading loop of the dump made by one thread, plain or coloured: chunk after
// chunk from the span's start until its end, the file's end or a failed read or write.
void dump_in_one(DumpRun& run) {
    uint8_t* in = reinterpret_cast<uint8_t*>(run.in.get());
    const BlockMaker maker = block_maker(run.format, run.span.from);
    DataStretch data{0, 0};
    uint64_t offset = run.span.from;
    while (run.out.write_errno == 0 && offset < run.span.to) {
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(read_size, run.span.to - offset));
        ChunkRead r = read_chunk(run.holes, data, offset, run.span.to, in);
        if (r.error != 0) {
            run.read_errno = r.error;
            run.failed_at = offset + r.got;
        }
        put_chunk(run, maker, r, offset);
        offset += r.got;
        if (r.got < want) {
            run.ended_short = r.error == 0 && r.got != 0;
            break;
        }
        show_progress(run.progress, offset - run.span.from);
    }
    run.reached = offset;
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
constexpr unsigned most_workers = 4; // more cost more processor time (and memory) than they saved
constexpr unsigned slots_per_worker = 2;        // one slice written out while the next is made
constexpr uint32_t slot_abandoned = UINT32_MAX; // taken, when the writer has stopped

// One slice's text and how its reading ended; a worker fills it, the writer empties it.
struct alignas(64) DumpSlice {
    Signal made;        // times the slot was filled
    Signal taken;       // times it was written out, or slot_abandoned
    PageBuffer own;     // the slot's memory, when the text goes by write
    char* text;         // where the text is made: in own, or in fresh pages; null when none was had
    size_t used;        // bytes of text
    size_t got;         // bytes of the file read
    bool last;          // no slice after it: the file or the span ended in it, or reading failed
    bool ended_short;   // reading met the file's end in it, just past bytes it read
    int read_errno;     // the error that stopped reading, else 0
    uint64_t failed_at; // with read_errno, the offset where it failed
};

// The workers' common record: worker w makes slices w, w + workers, w + 2 workers, ...
// into its own slots w * slots_per_worker and the next.
struct SlicedDump {
    HoleMap* holes;     // the file and where its data lie
    DumpSpan span;      // the blocks asked for
    DumpFormat format;  // how its blocks are written
    size_t handed_size; // with fresh pages for each slice, their bytes, else 0
    Signal workers;     // 0 until all workers have started
    std::unique_ptr<DumpSlice[]> slots;
};

DumpSlice& slice_slot(SlicedDump& d, unsigned workers, uint64_t k) {
    uint64_t round = k / workers;
    return d.slots[(k % workers) * slots_per_worker + round % slots_per_worker];
}

// What a maker of slices keeps from one slice to the next: the room it reads into, the
// stretch of data it last asked for, and what makes its block text.
struct SliceMaker {
    PageBuffer in;
    DataStretch data;
    BlockMaker blocks;
};

SliceMaker slice_maker(const SlicedDump& d) {
    return {
        .in = page_buffer(read_size), .data = {0, 0}, .blocks = block_maker(d.format, d.span.from)};
}

// Reads slice k into s and makes its text, read_size bytes at a time as one thread
// reads them, stopping where the file, the span or a read ends short.
void make_slice(const SlicedDump& d, uint64_t k, SliceMaker& m, DumpSlice& s) {
    uint8_t* in = reinterpret_cast<uint8_t*>(m.in.get());
    const uint64_t start = d.span.from + k * slice_size;
    const uint64_t end = std::min<uint64_t>(d.span.to, start + slice_size);
    s.used = 0;
    s.got = 0;
    s.read_errno = 0;
    s.ended_short = false;
    for (uint64_t at = start; at < end;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(read_size, end - at));
        ChunkRead r = read_chunk(*d.holes, m.data, at, end, in);
        for (size_t i = 0; i < r.shown; i += dump_block_size) {
            const Block b{.bytes = in + i,
                          .offset = at + i,
                          .hole = r.hole,
                          .whole = i + dump_block_size <= r.got};
            s.used += block_text(m.blocks, b, s.text + s.used);
        }
        s.got += r.got;
        if (r.error != 0) {
            s.read_errno = r.error;
            s.failed_at = at + r.got;
        }
        if (r.got < want) {
            s.ended_short = r.error == 0 && r.got != 0;
            s.last = true;
            return;
        }
        at += r.got;
    }
    s.last = end == d.span.to;
}

// Fills slot s with slice k: its text in fresh pages when they are handed to the pipe.
void fill_slot(const SlicedDump& d, uint64_t k, SliceMaker& m, DumpSlice& s) {
    if (d.handed_size != 0) {
        s.text = huge_page_memory(d.handed_size);
        if (s.text != nullptr) madvise(s.text, d.handed_size, MADV_POPULATE_WRITE);
    }
    s.last = s.text == nullptr; // no slice after it is written
    if (s.text != nullptr) make_slice(d, k, m, s);
}

void slice_worker(SlicedDump& d, unsigned w) {
    wait_while(d.workers, 0);
    const unsigned makers = d.workers.value.load(std::memory_order_acquire);
    SliceMaker m = slice_maker(d);
    for (uint64_t round = 0;; ++round) {
        uint64_t k = w + round * makers;
        DumpSlice& s = slice_slot(d, makers, k);
        const auto use = static_cast<uint32_t>(round / slots_per_worker);
        for (uint32_t t; (t = s.taken.value.load(std::memory_order_acquire)) != use;) {
            if (t == slot_abandoned) return;
            wait_while(s.taken, t);
        }
        fill_slot(d, k, m, s);
        const bool last = s.last;
        set_signal(s.made, use + 1);
        if (last) return;
    }
}

// Writes the slices' text in order, until one ends the file or the span, or a write
// fails. With own, the writer is one of the makers: it makes the last slice of each
// round itself, before it writes the round.
void write_slices(DumpRun& run, SlicedDump& d, unsigned makers, bool own) {
    SliceMaker m = own ? slice_maker(d) : SliceMaker{};
    uint64_t offset = run.span.from;
    for (uint64_t k = 0;; ++k) {
        DumpSlice& s = slice_slot(d, makers, k);
        const auto use = static_cast<uint32_t>(k / makers / slots_per_worker);
        // At a round's first slice the writer sleeps until the round's last is made, so
        // that it wakes once a round, not once a slice: the slices of a round are made
        // side by side, and every maker makes its slice of a round that is written. The
        // writer that makes the round's last slice itself seldom sleeps at all: by then
        // the others have as a rule made theirs.
        if (k % makers == 0) {
            DumpSlice& last_of_round = slice_slot(d, makers, k + makers - 1);
            if (own) {
                fill_slot(d, k + makers - 1, m, last_of_round);
                set_signal(last_of_round.made, use + 1);
            }
            wait_while(last_of_round.made, use);
        }
        wait_while(s.made, use);
        int& failed = run.out.write_errno;
        if (s.text == nullptr) {
            failed = ENOMEM; // no fresh page for the text: none goes out
        } else if (d.handed_size != 0) {
            failed = splice_out(STDOUT_FILENO, s.text, s.used);
            munmap(s.text, d.handed_size); // the pipe keeps the pages it holds
            s.text = nullptr;
        } else {
            for (size_t at = 0; at < s.used && failed == 0; at += run.out.out_size)
                failed =
                    write_all(STDOUT_FILENO, s.text + at, std::min(run.out.out_size, s.used - at));
        }
        offset += s.got;
        if (s.read_errno != 0) {
            run.read_errno = s.read_errno;
            run.failed_at = s.failed_at;
        }
        run.ended_short = s.ended_short;
        const bool last = s.last || failed != 0;
        set_signal(s.taken, use + 1);
        if (last) break;
        show_progress(run.progress, offset - run.span.from);
    }
    run.reached = offset;
}

// How many threads should make the text of bytes bytes of the file, the writer among
// them where it makes slices too; 0 for none, when the calling thread does best alone.
// There is a maker for every processor, two of them on two. Into a socket there is
// none: text written from the cache of the thread that made it goes through faster than
// the slices of other threads. Coloured text, for a terminal, is made by one.
unsigned slice_workers(const DumpRun& run, uint64_t bytes) {
    struct stat st;
    if (run.format.colour || bytes < sliced_from || fstat(run.fd, &st) != 0 ||
        !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)))
        return 0;
    if (run.out.output == Output::socket) return 0;
    unsigned cpus = usable_cpus();
    return cpus >= 2 ? std::min(cpus, most_workers) : 0;
}

// The dump after its header with wanted workers; returns false, having read nothing,
// when not one of them could be started.
bool dump_in_slices(DumpRun& run, unsigned wanted) {
    // A fresh page for each slice where one holds a slice's text; else the text is
    // written from memory of the slot's own.
    const size_t handed = run.out.mapped != nullptr && slice_text_max <= run.out.mapped_size
                              ? run.out.mapped_size
                              : 0;
    SlicedDump d{.holes = &run.holes,
                 .span = run.span,
                 .format = run.format,
                 .handed_size = handed,
                 .workers = {},
                 .slots = std::make_unique<DumpSlice[]>(wanted * slots_per_worker)};
    for (unsigned i = 0; i < wanted * slots_per_worker && handed == 0; ++i) {
        d.slots[i].own = huge_page_buffer(slice_text_max);
        d.slots[i].text = d.slots[i].own.get();
    }
    // Where the text goes by write, the writer waits little and makes slices too: one
    // thread fewer to wake (on two processors, the thread that would take a worker's
    // place at every round). Into a pipe or a socket it writes alone, as fast as the
    // reader takes the text.
    const bool own = handed == 0 && run.out.output == Output::other;
    std::vector<std::thread> threads;
    try {
        for (unsigned w = 0; w + (own ? 1 : 0) < wanted; ++w)
            threads.emplace_back(slice_worker, std::ref(d), w);
    } catch (const std::system_error&) {
        // Fewer threads than wanted make the same text.
    }
    const auto workers = static_cast<unsigned>(threads.size());
    const unsigned makers = workers + (own ? 1 : 0);
    set_signal(d.workers, makers);
    if (workers != 0) write_slices(run, d, makers, own);
    for (unsigned i = 0; i < wanted * slots_per_worker; ++i)
        set_signal(d.slots[i].taken, slot_abandoned);
    for (std::thread& t : threads) t.join();
    for (unsigned i = 0; i < wanted * slots_per_worker && handed != 0; ++i)
        if (d.slots[i].text != nullptr) munmap(d.slots[i].text, handed);
    return workers != 0;
}

// The blocks of the span after the header, by several threads when they pay.
void dump_span_text(DumpRun& run, uint64_t size) {
    const uint64_t bytes = std::min(size, run.span.to) - std::min(size, run.span.from);
    start_progress(run.progress, bytes);
    const unsigned workers = slice_workers(run, bytes);
    if (workers == 0 || !dump_in_slices(run, workers)) dump_in_one(run);
    erase_progress(run.progress);
}

} // namespace

DumpEnd dump_file(int fd, const char* name, const DumpOptions& options) {
    fflush(stdout); // the dump itself bypasses stdio
    DumpRun run{.fd = fd,
                .format = options.format,
                .span = dump_span(options.start, options.length, options.has_length)};
    open_hole_map(run.holes, fd);
    open_text_out(run.out, block_text_max(run.format));
    run.in = page_buffer(read_size);
    const uint64_t size = file_length(fd);
    // A start past the file's last byte asks for no byte, though its block holds some.
    if (options.start != 0 && options.start >= size) run.span.to = run.span.from;
    const std::string header = dump_header(shown_name(name, run.format.utf8).c_str(), size);
    write_out(run.out, header.data(), header.size());
    if (run.out.write_errno == 0) dump_span_text(run, size);
    close_text_out(run.out);
    return {.write_errno = run.out.write_errno,
            .read_errno = run.read_errno,
            .failed_at = run.failed_at,
            .size = size,
            .size_now = length_at_end(fd, run.span, run.reached, run.ended_short)};
}
