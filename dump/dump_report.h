// The dump's and patch mode's runs as the command line starts them (quillmor d, quillmor
// r): the file opened, the dump or the patch made, and how it ended told on standard
// error, in the messages a person reads. Each returns the exit status.
#pragma once

#include "dump_colour.h"
#include "dump_mode.h"
#include "field_dump.h"

#include <string>
#include <vector>

// The dump of the file name to standard output, as options and colour ask; of standard
// input, read to its end first, when name is "-".
int dump_mode(const char* name, DumpOptions options, ColourChoice colour);

// The dump on standard input written into the file name, which must be writable.
int patch_mode(const char* name);

// d --fields: every field of the template (the automatic choice, or options.name) applied
// at options.start, one a line on standard output; templates are the --template files,
// added after the user's folder's.
int fields_mode(const char* name, const FieldDumpOptions& options,
                const std::vector<std::string>& templates);
