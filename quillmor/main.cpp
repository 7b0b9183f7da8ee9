// QUILLMOR's entry: the command line read by its table (command_line), and the mode it
// names started: --help and --version answered here, the dump and patch mode by the
// dump's runs (dump/dump_report), the interactive editor by its start (editor_main).

#include "code_sum_report.h"
#include "command_line.h"
#include "cp437_terminal.h"
#include "dump_report.h"
#include "editor_main.h"
#include "std_descriptors.h"

#include <clocale>
#include <cstdio>
#include <string>

static const char version_line[] = "QUILLMOR V2.00\n";

// --help and --version answer on standard output; the status says whether it took the text.
static int print_and_end(bool help) {
    printf("%s", version_line);
    if (help) printf("\n%s", help_lines().c_str());
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}

// The editor, with the usage lines above its file prompt when it asks for the file.
static int edit(const CommandLine& line) {
    const std::string usage = std::string(version_line) + "\n" + invocation_lines + "\n";
    return editor_main({.path = line.path,
                        .compare = line.compare,
                        .usage = usage.c_str(),
                        .templates = line.templates});
}

// d in the reading the command line asks for: the hex dump, the instructions, the sums or
// the fields.
static int dump(const CommandLine& line) {
    switch (line.reading) {
    case DumpReading::code: return code_listing_mode(line.path, line.dump, line.code_mode);
    case DumpReading::sums: return sum_mode(line.path, line.dump, line.sum_kinds);
    case DumpReading::fields:
        return fields_mode(line.path, {line.fields_name, line.dump.start}, line.templates);
    case DumpReading::blocks: break;
    }
    return dump_mode(line.path, line.dump, line.colour);
}

int main(int argc, char** argv) {
    if (!open_standard_descriptors()) return 1;
    setlocale(LC_ALL, "");
    cp437_detect_locale();
    CommandLine line = read_command_line(argc - 1, argv + 1);
    switch (line.mode) {
    case RunMode::help: return print_and_end(true);
    case RunMode::version: return print_and_end(false);
    case RunMode::refused: fputs(line.refusal.c_str(), stderr); return 1;
    case RunMode::dump: return dump(line);
    case RunMode::patch: return patch_mode(line.path);
    case RunMode::edit:
    case RunMode::ask: return edit(line);
    }
    return 1;
}
