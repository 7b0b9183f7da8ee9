// A long scan's progress and its stop by Esc: the search (F2, F3) and the compare's way
// to a difference (F9) both run in steps between which the keys are looked at.
#pragma once

#include <cstddef>
#include <cstdint>

// How long a search runs quietly before row 22 shows its progress and Esc can stop
// it, in nanoseconds. Tests set 0.
extern uint64_t search_quiet_ns;

// Between two steps of a long scan begun at begun (now_ns): once it has run for
// search_quiet_ns, shows pos on row 22 now and then (*shown_at: when last, 0 before) and
// takes the keys typed meanwhile; false when Esc was among them, which stops the scan.
// The compare's search for a difference runs in such steps too.
bool long_scan_goes_on(uint64_t begun, uint64_t* shown_at, uint64_t pos);

// The same for long work over the range of len bytes from first, between two of its
// blocks: row 22 shows doing ("Filling..."), the position reached and the share of the
// range done. The range writes and the write-out run in such steps.
bool long_work_goes_on(uint64_t begun, uint64_t* shown_at, const char* doing, uint64_t pos,
                       uint64_t first, uint64_t len);

// Row 22's text while a long search runs: the position it has reached in a file of
// size bytes, in hex, and the share of the file, in percent.
void search_progress_text(uint64_t pos, uint64_t size, char* out, size_t cap);
