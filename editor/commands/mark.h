// The mark: F10 sets it at the cursor's byte, and the range is every byte from it to the
// cursor's, either way round and across any number of windows. Paging, go to and search
// keep it; F10 again or Esc drops it, and so does the switch to another file.
#pragma once

#include <cstdint>

void toggle_mark(); // F10
void escape_key();  // Esc: drops the mark, or with none the quit question

// The marked range for the commands that need one: false, told on row 22, when no mark
// stands or the range runs past the end of the file (from the last window's filler).
bool range_for_command(uint64_t* first, uint64_t* len);
