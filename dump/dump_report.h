// The dump's and patch mode's runs as the command line starts them (quillmor d, quillmor
// r): the file opened, the dump or the patch made, and how it ended told on standard
// error, in the messages a person reads. Each returns the exit status.
#pragma once

#include "dump_colour.h"
#include "dump_mode.h"

// The dump of the file name to standard output, as options and colour ask.
int dump_mode(const char* name, DumpOptions options, ColourChoice colour);

// The dump on standard input written into the file name, which must be writable.
int patch_mode(const char* name);
