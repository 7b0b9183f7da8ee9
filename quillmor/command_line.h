// QUILLMOR's command line: its modes and options in one table, from which both the
// reading of the words and the lines of --help come. Pure: it prints nothing and
// chooses no exit status; the entry point does.
//
// The words are read as GNU programs read theirs, where the program's own rules are
// silent: an option may stand anywhere, "--" ends the options, and a word that begins
// with "-" and is no option is refused. The program's own rules: one file word edits
// that file; two words are an option word (only its first letter counts: d dumps, r
// patches) and the file; none, or three or more, ask for the file to edit.
#pragma once

#include "dump_colour.h"
#include "dump_mode.h"
#include "instruction_decode.h"
#include "range_digest.h"

#include <string>
#include <vector>

enum class RunMode {
    ask,     // no file word, or three or more: the usage lines and the file prompt
    edit,    // one file word
    dump,    // d FILE: the hex dump on standard output
    patch,   // r FILE: the dump on standard input written into the file
    help,    // --help alone
    version, // --version alone
    refused, // words that name nothing: CommandLine::refusal says why
};

// What d writes of the file: its blocks in hex (the dump), its instructions (--disasm), its
// digests (--sum), or the fields a template names in it (--fields).
enum class DumpReading { blocks, code, sums, fields };

struct CommandLine {
    RunMode mode = RunMode::ask;
    const char* path = nullptr;    // the file word of edit, dump and patch
    const char* compare = nullptr; // --compare OTHER: the file to compare with, else null
    DumpOptions dump; // -s, -l, -a: the dump's range and form (its colour comes from colour)
    ColourChoice colour = ColourChoice::automatic; // --color: when the dump is coloured
    DumpReading reading = DumpReading::blocks;     // --disasm, --sum, --fields: another reading
    uint8_t code_mode = code_mode_count; // --disasm=16|32|64; code_mode_count: the file's own
    unsigned sum_kinds = all_digests;    // --sum=NAME: the one digest; all four without it
    std::string fields_name;             // --fields=NAME: the template; empty: the automatic choice
    std::vector<std::string> templates;  // --template FILE.ksy, each given, in order
    std::string refusal;                 // refused: the lines for standard error, each ending "\n"
};

// Reads the words after the program's name.
CommandLine read_command_line(int words, const char* const* word);

// The lines of --help after the version line: the invocation lines, then one line for
// each mode and option they leave out.
std::string help_lines();

// The two invocation lines that the usage above the file prompt shows too.
extern const char invocation_lines[];
