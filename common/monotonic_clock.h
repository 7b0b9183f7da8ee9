// The clock long work reads to pace its progress: nanoseconds since some fixed moment,
// never going back when the system's time is set.
#pragma once

#include <cstdint>
#include <ctime>

inline uint64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}
