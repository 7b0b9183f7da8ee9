// The run with several A86 at once (--jobs N): each match checked, built and stamped by
// the match steps as in a run one after the other, A86's output caught in memory, and
// what is told for each source written as one piece in the order of the sources.
#pragma once

#include "dir_search.h"
#include "match_steps.h"

// The run with up to jobs A86 runs at once, from the match found first on. Told, built and
// stamped as in a run one after the other; an interrupt stops every A86 that runs,
// and each module one of them was writing is removed.
void make_in_parallel(DirSearch& search, DirMatch& match, RunState& run);
