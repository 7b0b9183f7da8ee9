// The dump's other two readings as the command line starts them: quillmor d --disasm (the
// bytes listed as x86 instructions, decode/code_listing) and quillmor d --sum (the range's
// digests, digest/range_digest). The file opened, the lines written to standard output, and
// how it ended told on standard error. Each returns the exit status.
#pragma once

#include "dump_mode.h"

#include <cstdint>

// The instructions of the file name from options.start for options.length bytes (to the
// end without has_length), one a line, decoded in mode, or in the mode the file's first
// bytes start in when mode is code_mode_count.
int code_listing_mode(const char* name, const DumpOptions& options, uint8_t mode);

// The lines "NAME DIGEST" of the kinds (a set of 1 << DigestKind) for the range options
// names; a range that passes the end of the file is refused, nothing printed.
int sum_mode(const char* name, const DumpOptions& options, unsigned kinds);
