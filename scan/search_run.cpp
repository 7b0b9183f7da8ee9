// The search in steps: on the calling thread a step scans search_step starts; split over
// threads, the threads take the pieces in the search's order from a shared count, none
// takes one past the first piece that has given an occurrence (or a failed read), and a
// step of the caller waits a little for them to end.

#include "search_run.h"

#include "piece_scan.h"
#include "scan_limits.h"
#include "usable_cpus.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <vector>

alignas(scan_page) static uint8_t one_thread_buffer[scan_buffer_size];

// How long a step of the caller waits for the threads before it comes back to show the
// progress and look at the keys; its first step comes back at once, as one on a thread
// alone looks at the keys after its first step however soon the search would end.
constexpr auto split_step_wait = std::chrono::milliseconds(20);

struct SearchThreads {
    SearchRun* run;
    uint64_t first;    // the first piece's place: from, rounded down to a piece
    uint64_t stop;     // one past the last start
    size_t pieces = 0; // in the search's order: the k-th is the k-th from the top going back
    std::atomic<size_t> next_piece{0};
    std::atomic<size_t> first_event{SIZE_MAX}; // the lowest piece with an occurrence or a failure
    std::atomic<bool> stopping{false};
    bool waited = false; // false until the caller's first step, which comes back at once
    std::mutex lock;     // over what follows
    std::condition_variable ended;
    unsigned running = 0;
    bool found = false;
    uint64_t hit = 0;
    int error = 0;
    uint8_t* buffers = nullptr; // scan_buffer_size bytes a thread
    size_t buffers_size = 0;
    std::vector<std::thread> threads;

    ~SearchThreads() {
        stopping = true;
        for (std::thread& t : threads) t.join();
        if (buffers != nullptr) munmap(buffers, buffers_size);
    }
};

// The k-th piece in the search's order: its starts from *lo on, and the end of its bytes.
static void piece_of(const SearchThreads& s, size_t k, uint64_t* lo, uint64_t* hi) {
    const SearchRun& run = *s.run;
    size_t j = run.backward ? s.pieces - 1 - k : k;
    uint64_t begin = s.first + j * split_piece;
    uint64_t starts_end = begin + split_piece < s.stop ? begin + split_piece : s.stop;
    *lo = begin > run.from ? begin : run.from;
    uint64_t bytes_end = starts_end + (run.needle.n - 1);
    *hi = bytes_end < run.to ? bytes_end : run.to;
}

static void scan_pieces(SearchThreads* s, uint8_t* buffer) {
    const SearchRun& run = *s->run;
    while (!s->stopping) {
        size_t k = s->next_piece.fetch_add(1);
        if (k >= s->pieces || k > s->first_event) break;
        uint64_t lo = 0, hi = 0, hit = 0;
        int error = 0;
        piece_of(*s, k, &lo, &hi);
        bool found =
            scan_piece(run.fd, lo, hi, run.needle, run.backward, *run.map, buffer, &hit, &error);
        if (found || error != 0) {
            std::lock_guard<std::mutex> hold(s->lock);
            if (k < s->first_event) {
                s->first_event = k;
                s->found = found;
                s->hit = hit;
                s->error = found ? 0 : error;
            }
        }
    }
    std::lock_guard<std::mutex> hold(s->lock);
    --s->running;
    s->ended.notify_all();
}

// Starts up to wanted threads over the run's stretch; false, with none running, when not
// one could be started.
static bool start_threads(SearchRun* run, unsigned wanted) {
    auto s = std::make_unique<SearchThreads>();
    s->run = run;
    s->first = run->from - run->from % split_piece;
    s->stop = run->to - (run->needle.n - 1);
    s->pieces = static_cast<size_t>((s->stop - s->first + split_piece - 1) / split_piece);
    s->buffers_size = wanted * scan_buffer_size;
    void* area =
        mmap(nullptr, s->buffers_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return false;
    s->buffers = static_cast<uint8_t*>(area);
    for (unsigned i = 0; i < wanted; ++i) {
        try {
            std::lock_guard<std::mutex> hold(s->lock);
            s->threads.emplace_back(scan_pieces, s.get(), s->buffers + i * scan_buffer_size);
            ++s->running;
        } catch (const std::system_error&) {
            break;
        }
    }
    if (s->threads.empty()) return false;
    run->threads = std::move(s);
    return true;
}

SearchRun::SearchRun() = default;
SearchRun::~SearchRun() = default;

void begin_search(SearchRun* run, int fd, uint64_t from, uint64_t to, SearchPattern pattern,
                  bool backward, unsigned threads_at_most) {
    run->found = false;
    run->error = 0;
    run->fd = fd;
    run->backward = backward;
    run->from = from;
    run->to = to;
    run->threads.reset();
    if (pattern.n == 0 || pattern.n > max_pattern_len || from >= to || to - from < pattern.n) {
        run->next = backward ? from : to; // nothing to do
        run->reached = run->next;
        return;
    }
    run->needle = needle_of(pattern.bytes, pattern.n, pattern.fold);
    run->next = backward ? to - (pattern.n - 1) : from;
    run->reached = run->next;
    if (run->map == nullptr) run->map = std::make_unique<DataMap>();
    map_data(fd, from, to, run->map.get());
    unsigned wanted = usable_cpus();
    if (threads_at_most != 0 && threads_at_most < wanted) wanted = threads_at_most;
    if (wanted > most_search_threads) wanted = most_search_threads;
    if (to - from >= split_from && wanted >= 2) start_threads(run, wanted);
}

// One step on the calling thread: the starts [lo, hi) of the next search_step.
static bool one_thread_step(SearchRun* run) {
    const size_t n = run->needle.n;
    uint64_t lo, hi;
    if (run->backward) {
        if (run->next <= run->from) return false;
        hi = run->next;
        lo = hi - run->from > search_step ? hi - search_step : run->from;
        run->next = lo;
    } else {
        if (run->next >= run->to) return false;
        lo = run->next;
        hi = run->to - lo > search_step ? lo + search_step : run->to;
        run->next = hi;
    }
    run->reached = run->next;
    uint64_t bytes_end = run->to - hi > n - 1 ? hi + n - 1 : run->to;
    if (scan_piece(run->fd, lo, bytes_end, run->needle, run->backward, *run->map, one_thread_buffer,
                   &run->hit, &run->error)) {
        run->found = true;
        return false;
    }
    return run->error == 0;
}

static bool split_step(SearchRun* run) {
    SearchThreads& s = *run->threads;
    std::unique_lock<std::mutex> hold(s.lock);
    bool first = !s.waited;
    s.waited = true;
    if (first || !s.ended.wait_for(hold, split_step_wait, [&] { return s.running == 0; })) {
        size_t taken = s.next_piece < s.pieces ? s.next_piece.load() : s.pieces;
        uint64_t reached = s.first + (run->backward ? s.pieces - taken : taken) * split_piece;
        run->reached = reached < run->from ? run->from : reached > run->to ? run->to : reached;
        return true;
    }
    run->found = s.found;
    run->hit = s.hit;
    run->error = s.error;
    hold.unlock();
    run->threads.reset();
    return false;
}

bool search_goes_on(SearchRun* run) {
    return run->threads != nullptr ? split_step(run) : one_thread_step(run);
}
