// Alt-C copies the marked range's bytes; Alt-V writes them over as many bytes from the
// cursor's on. The copy is held while the editor runs, through a switch of files too.
#pragma once

#include <cstdint>

constexpr uint64_t copy_limit = 64 << 20; // the most bytes a copy takes

void copy_range();   // Alt-C
void paste_copied(); // Alt-V
