// The make driver: what the command line's words asked for (run_words reads them), the
// option word, the directory search over the sources, and the run through them one after
// the other or, with --jobs, several at once (parallel_builds). The steps of each match are
// the match steps' business, what a build does with a source the module build's.
#pragma once

// The settings and the module-name rule, which the driver fixes from the command line.
#include "match_steps.h"

#include <string>

// The usage text as it is written: UTF-8 under a UTF-8 locale, else its CP437 bytes.
std::string usage_text(bool utf8_locale);

// The whole run; returns the exit status: 0 after --help and --version, 1 after the
// usage text or a refused value of a leading word, 2 when a source could not be built or a message
// could not be written, 255 otherwise. Ends by the signal that interrupts it.
int make_driver_main(int argc, char** argv, bool utf8_locale);
