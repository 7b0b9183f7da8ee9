/*
 * Asks the processor for AVX2 at run time and lets a caller refuse it.
 */
#include "vector_width.h"

bool processor_has_avx2() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool choose_avx2(bool& use, bool wanted) {
    use = wanted && processor_has_avx2();
    return use;
}
