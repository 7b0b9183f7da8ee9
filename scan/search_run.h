// The search of a stretch of an open file as the editor runs it: in steps, between which
// the caller shows the progress and may stop it. A stretch of at least split_from bytes
// is split into pieces that threads scan at once, one a processor the process may use
// (up to most_search_threads), each piece overlapping the next by the pattern's length
// less one; the first occurrence in file order wins (the last for a backward search),
// as if one thread had scanned the whole. Where the file's data lie is asked once. It
// knows nothing of the screen or the keys.
#pragma once

#include "block_match.h"
#include "data_map.h"
#include "pattern_scan.h"

#include <cstdint>
#include <memory>

// A search on one thread looks at this many starts between two steps, a few hundredths
// of a second from the cache.
constexpr uint64_t search_step = 16 << 20;
// A stretch this long or longer is searched by threads, which then take pieces of
// split_piece bytes in the order of the search.
constexpr uint64_t split_from = 64 << 20;
constexpr uint64_t split_piece = 4 << 20;
constexpr unsigned most_search_threads = 6; // more save little time and cost processor time

struct SearchThreads; // the threads of a split search, and what they share

struct SearchRun {
    // The outcome, once search_goes_on has returned false.
    bool found = false; // with the occurrence's offset in hit
    uint64_t hit = 0;
    int error = 0;        // the errno of a read that failed before any occurrence
    uint64_t reached = 0; // how far the search has come, for its progress

    int fd = -1;
    Needle needle{};
    bool backward = false;
    uint64_t from = 0, to = 0; // the stretch: every occurrence lies wholly inside it
    uint64_t next = 0;         // a search on one thread: where its next step begins
                               // (going backward: the starts below it are left)
    std::unique_ptr<DataMap> map;
    std::unique_ptr<SearchThreads> threads; // null on one thread
    SearchRun();
    ~SearchRun(); // stops the threads that still run
};

// Begins the search of [from, to) of fd for pattern (1 to max_pattern_len bytes), for
// its first occurrence or with backward its last. threads_at_most limits the threads (0:
// one for each processor the process may use, up to most_search_threads).
void begin_search(SearchRun* run, int fd, uint64_t from, uint64_t to, SearchPattern pattern,
                  bool backward, unsigned threads_at_most = 0);

// Runs the search a step on: true while it goes on, false once it has ended (with its
// outcome in run).
bool search_goes_on(SearchRun* run);
