/*
 * Takes one source from its name to a finished A86 run. build_command tests the names, lets the
 * scan collect include and link files, and joins all of it into one command line; run_assembler
 * runs that line, and assembler_result turns the outcome into a Build. These two halves are also
 * called on their own by the parallel run, which starts A86 itself in between. A step that stops
 * the build tells its reason where it stops, so callers add no message of their own; an interrupt
 * is passed up untold.
 */
#include "module_build.h"

#include "ascii_case.h"
#include "command_runner.h"
#include "dep_scan.h"
#include "dir_names.h"
#include "messages.h"
#include "run_control.h"
#include "text_stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The pieces are joined with nothing between them, so each must bring its own blank: "A86 ", "",
// "FOO.A86 ", "" and "FOO.COM" give "A86 FOO.A86 FOO.COM", 19 characters. The total is tested
// before the first append, so a line that is too long is left empty, not cut off.
bool assemble_command(TextBuf<512>& line, std::string_view prefix, std::string_view includes,
                      std::string_view source, std::string_view links, std::string_view target) {
    line.clear();
    const size_t total =
        prefix.size() + includes.size() + source.size() + links.size() + target.size();
    if (total > line.capacity) return false;
    return line.append(prefix) && line.append(includes) && line.append(source) &&
           line.append(links) && line.append(target);
}

// The messages of a scan that ends the build; false when the command is to run.
// source_word is the source's name with its blank, as the source error shows it.
static bool report_scan_stop(const ScanResult& scan, std::string_view source_word,
                             std::string_view source) {
    // There is no default: finished alone returns false, and the other cases tell their reason and
    // break to the true at the end. A missing source or link file is told twice, once on each
    // stream.
    switch (scan.stop) {
    case ScanStop::finished: return false;
    case ScanStop::source_missing:
        output_line("VEMBRO: Error opening sourcefile " + upper_case(source_word));
        report_not_assembled(source, "cannot open it: " + open_error_text(scan.error));
        break;
    case ScanStop::link_missing:
        output_line("VEMBRO: Error opening linkfile " + scan.name);
        report_not_assembled(source, "cannot open linkfile " + scan.name + ": " +
                                         open_error_text(scan.error));
        break;
    case ScanStop::name_too_long:
        report_not_assembled(source,
                             "a file name in " + scan.name + " is longer than 127 characters");
        break;
    case ScanStop::include_unpassable:
        report_not_assembled(source,
                             "include file " + scan.name + " holds " + unpassable_char(scan.name));
        break;
    case ScanStop::link_unpassable:
        report_not_assembled(source,
                             "linkfile " + scan.name + " holds " + unpassable_char(scan.name));
        break;
    case ScanStop::include_list_full:
        report_not_assembled(source, "the include files exceed 255 characters at " + scan.name);
        break;
    case ScanStop::link_list_full:
        report_not_assembled(source, "the link files exceed 127 characters at " + scan.name);
        break;
    case ScanStop::link_cycle:
        report_not_assembled(source, "link cycle: linkfile " + scan.name + " was read before");
        break;
    }
    return true;
}

// The tests go from the least that is known to the most: not started, interrupted, succeeded, then
// the kinds of failure. The command line must hold at least one word, since its first one names
// the program in the messages; the prefix sees to that.
Build assembler_result(const RunOutcome& run, std::string_view command_line,
                       std::string_view source, std::string_view target) {
    const std::string program = split_command(command_line).front();
    if (!run.started) {
        report_not_assembled(source, "cannot start " + program + ": " + strerror(run.error));
        return {};
    }
    // Comes before the interrupt is looked at, because an A86 that was stopped or failed may also
    // have written or removed its module. A run that never started changed nothing and has
    // returned above.
    learn_module(target, run.succeeded);
    // An interrupt outranks success: even if A86 ended well, the caller must see that the run is
    // to stop.
    if (run.interrupt != 0) return {BuildResult::interrupted, run.interrupt};
    if (run.succeeded) return {BuildResult::assembled};
    // The exit status is told last, as it means something only when the wait worked and no signal
    // ended A86.
    if (run.error != 0)
        report_not_assembled(source, "cannot wait for " + program + ": " + strerror(run.error));
    else if (run.signal != 0)
        report_not_assembled(source, program + " ended by signal " + std::to_string(run.signal));
    else
        report_not_assembled(source,
                             program + " exited with status " + std::to_string(run.exit_status));
    return {BuildResult::failed};
}

static Build run_assembler(const TextBuf<512>& command_line, std::string_view source,
                           std::string_view target) {
    // A signal that came during the scan stops the build here, before A86 is started.
    if (const int sig = pending_interrupt()) return {BuildResult::interrupted, sig};
    return assembler_result(run_command(command_line.view()), command_line.view(), source, target);
}

// The tests that need no file come first, so a name that cannot be passed is refused before the
// scan opens anything. command_line is touched only by the last step; after an earlier refusal it
// is as the caller gave it.
bool build_command(std::string_view source, std::string_view target,
                   std::string_view command_prefix, TextBuf<512>& command_line) {
    // Holds 15 characters: a stem of 11 with ".COM" just fits, one of 12 is refused.
    TextBuf<16> target_name;
    if (!target_name.append(target)) {
        report_not_assembled(source, "its output name " + std::string(target) +
                                         " is longer than 15 characters");
        return false;
    }
    TextBuf<128> source_word; // the name and the blank that ends it on the command line
    if (!source_word.append(source) || !source_word.append(" ")) {
        report_not_assembled(source, "its name is longer than 126 characters");
        return false;
    }
    // A86 would take a name with a blank in it as two words.
    if (*unpassable_char(source)) {
        report_not_assembled(source, std::string("its name holds ") + unpassable_char(source));
        return false;
    }
    TextBuf<64> include_prefix;
    // When A86INC is not set, the prefix stays empty, passes both tests and goes to the scan as it
    // is.
    const char* a86inc = getenv("A86INC");
    if (a86inc && !include_prefix.append(a86inc)) {
        report_not_assembled(source, "A86INC is longer than 63 characters");
        return false;
    }
    if (*unpassable_char(include_prefix.view())) {
        report_not_assembled(source,
                             std::string("A86INC holds ") + unpassable_char(include_prefix.view()));
        return false;
    }
    ScanLists lists;
    const std::string source_name(source); // the scan opens it by this NUL-terminated copy
    ScanResult scan = scan_module(source_name.c_str(), include_prefix.view(), lists);
    if (report_scan_stop(scan, source_word.view(), source)) return false;
    // Parts that each keep their own limit can still be too long together: 127 for the prefix, 255
    // for includes, 127 for the source word, 127 for links and 15 for the target make 651, over
    // the 511 that fit.
    if (!assemble_command(command_line, command_prefix, lists.include_list.view(),
                          source_word.view(), lists.link_list.view(), target_name.view())) {
        report_not_assembled(source, "its command line exceeds 511 characters");
        return false;
    }
    return true;
}

Build build_module(std::string_view source, std::string_view target,
                   std::string_view command_prefix, bool dry_run) {
    TextBuf<512> command_line;
    // A dry run goes through the same tests and scan, so it refuses what a real run would refuse
    // at this point. The empty Build means not_run, its reason already told.
    if (!build_command(source, target, command_prefix, command_line)) return {};
    if (!dry_run) return run_assembler(command_line, source, target);
    // Quoted where a shell would read more into a word, so that the line run by sh
    // (vembro --dry-run ... | sh) runs just what the real run would.
    output_line(shell_quoted(command_line.view()));
    return {BuildResult::shown};
}
