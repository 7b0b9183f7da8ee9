// A number one thread sets and others wait on, asleep: the C++ library's waits spin and
// yield first, which took the threaded dump two to three times one thread's processor
// time and made its wall time jump from run to run. A waiter that is about to sleep
// says so first, so that setting the number costs a system call only when one waits.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free); // the futex is its number
struct Signal {
    std::atomic<uint32_t> value;    // the number waited on
    std::atomic<uint32_t> sleepers; // threads that may be asleep on it
};

// Returns once s no longer holds old.
inline void wait_while(Signal& s, uint32_t old) {
    while (s.value.load(std::memory_order_acquire) == old) {
        s.sleepers.fetch_add(1, std::memory_order_seq_cst);
        if (s.value.load(std::memory_order_seq_cst) == old)
            syscall(SYS_futex, &s.value, FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
        s.sleepers.fetch_sub(1, std::memory_order_relaxed);
    }
}

// Wakes the threads that wait on s, after its value was changed.
inline void wake_waiters(Signal& s) {
    if (s.sleepers.load(std::memory_order_seq_cst) != 0)
        syscall(SYS_futex, &s.value, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

inline void set_signal(Signal& s, uint32_t value) {
    s.value.store(value, std::memory_order_seq_cst);
    wake_waiters(s);
}
