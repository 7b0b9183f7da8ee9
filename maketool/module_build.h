// The build of one source: its scan, the A86 command line put together from what the
// scan found, the assembler run on it, and the messages of a build that stops short.
// It knows nothing of wildcards, stamps or when a source is out of date; that is the
// driver's.
#pragma once

#include "command_runner.h"
#include "text_buf.h"

#include <string_view>

// The A86 command: prefix, include list, source name with its blank, link list,
// target. False when it exceeds 511 characters.
bool assemble_command(TextBuf<512>& line, std::string_view prefix, std::string_view includes,
                      std::string_view source, std::string_view links, std::string_view target);

enum class BuildResult {
    not_run,     // a message said why nothing was run
    failed,      // the assembler ran and failed; a message said how
    assembled,   // the assembler ran and succeeded
    shown,       // a dry run: the command line was written instead of run
    interrupted, // a signal interrupted the run while the assembler ran
};

struct Build {
    BuildResult result = BuildResult::not_run;
    int signal = 0; // what interrupted the run, when interrupted
};

// The A86 command for the source named source and the module named target, as
// build_module runs it; false when there is none, and a message said why.
bool build_command(std::string_view source, std::string_view target,
                   std::string_view command_prefix, TextBuf<512>& command_line);

// What a run of the command line came to for the build, the failures told; the listing of
// the current directory learns what the run changed.
Build assembler_result(const RunOutcome& run, std::string_view command_line,
                       std::string_view source, std::string_view target);

// Builds the source named source (at most 126 characters, so that the blank after it
// on the command line fits) into the module named target, with the command prefix
// ("A86 " and the option word) that the driver fixed. A dry run writes the command
// line to standard output instead of running it, as a shell would run it (see
// shell_quoted).
Build build_module(std::string_view source, std::string_view target,
                   std::string_view command_prefix, bool dry_run);
