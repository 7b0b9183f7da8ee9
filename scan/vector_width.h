// Whether the scans (the byte search, the text search and the compare) run their AVX2
// code: where the processor has it, from start-up, unless a test or a benchmark asks for
// the narrower code instead.
#pragma once

// Whether this processor runs AVX2 code; false off x86-64.
bool processor_has_avx2();

// Sets use to whether the AVX2 code runs from now on: wanted, and the processor has it.
// Returns the choice.
bool choose_avx2(bool& use, bool wanted);
