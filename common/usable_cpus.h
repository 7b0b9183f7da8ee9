// How many processors this process may run on, as its affinity mask gives them: what
// the threads of a long job (the dump's text, the search's pieces) are counted against.
#pragma once

#include <sched.h>

inline unsigned usable_cpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(CPU_COUNT(&set));
}
