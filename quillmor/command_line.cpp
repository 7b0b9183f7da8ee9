// The command-line table and the reading of the words by it.

#include "command_line.h"

#include "file_reports.h"
#include "reply_rules.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

const char invocation_lines[] = "Invocation Syntax: QUILLMOR [D] <filename>\n"
                                "Option D -> Filedump to Stdout; No Option -> Edit File\n";

static const char try_help[] = "Try 'quillmor --help' for more information.\n";

// The modes an option goes with, as bits.
constexpr unsigned mode_bit(RunMode mode) {
    return 1u << static_cast<unsigned>(mode);
}
constexpr unsigned editing = mode_bit(RunMode::edit) | mode_bit(RunMode::ask);

static std::string quoted(const std::string& word);

// A number on the command line, hex as every number the program reads: an optional 0x
// and one to 16 hex digits, the whole word; false, with line.refusal set, for any other
// word.
static bool take_hex(CommandLine& line, const char* option, const char* value, uint64_t* n) {
    const char* digits =
        value[0] == '0' && (value[1] == 'x' || value[1] == 'X') ? value + 2 : value;
    size_t len = 0;
    while (isxdigit(static_cast<unsigned char>(digits[len]))) ++len;
    size_t zeros = strspn(digits, "0");
    if (len == 0 || digits[len] != 0 || len - std::min(len, zeros) > 16 ||
        !parse_hex_number(value, n)) {
        line.refusal = std::string("quillmor: ") + option +
                       " wants a hex number of at most 16 digits, not " + quoted(value) + "\n" +
                       try_help;
        return false;
    }
    return true;
}

// What an option does to the command line with its value (null for one that takes
// none); false, with line.refusal set, for a value it cannot take.
using TakeOption = bool (*)(CommandLine& line, const char* value);

struct OptionRow {
    const char* name;  // "--compare"
    const char* alias; // its short spelling ("-h"), or null
    const char* value; // the name of its value, or null when it takes none
    unsigned modes;    // the modes it goes with
    bool alone;        // counts only as the one word of the command line
    TakeOption take;
    const char* help;            // its line in --help; null when the line of another row tells it
    bool value_optional = false; // its value comes only after "=", and may be left out
};

// The option that asks for a reading other than the dump's.
static const char* reading_option(DumpReading reading) {
    switch (reading) {
    case DumpReading::code: return "--disasm";
    case DumpReading::sums: return "--sum";
    case DumpReading::fields: return "--fields";
    case DumpReading::blocks: break;
    }
    return "";
}

// --disasm, --sum and --fields: one other reading of the file than the dump's; false, with
// line.refusal set, when another one was asked for already.
static bool take_reading(CommandLine& line, DumpReading reading) {
    if (line.reading != DumpReading::blocks && line.reading != reading) {
        line.refusal = std::string("quillmor: ") + reading_option(line.reading) + " and " +
                       reading_option(reading) + " do not go together\n" + try_help;
        return false;
    }
    line.reading = reading;
    return true;
}

static const OptionRow options[] = {
    {"--compare", nullptr, "other", editing, false,
     [](CommandLine& line, const char* value) {
         line.compare = value;
         return true;
     },
     "Option --compare -> Edit File, Bytes differing from Other shown: QUILLMOR <filename> "
     "--compare <other>\n"},
    {"--start", "-s", "offset", mode_bit(RunMode::dump), false,
     [](CommandLine& line, const char* value) {
         return take_hex(line, "-s", value, &line.dump.start);
     },
     "Options -s <offset>, -l <length> -> Dump only the Blocks holding these Bytes (hex): "
     "QUILLMOR D -s 100 -l 20 <filename>\n"},
    {"--length", "-l", "length", mode_bit(RunMode::dump), false,
     [](CommandLine& line, const char* value) {
         line.dump.has_length = true;
         return take_hex(line, "-l", value, &line.dump.length);
     },
     nullptr},
    {"--autoskip", "-a", nullptr, mode_bit(RunMode::dump), false,
     [](CommandLine& line, const char*) {
         line.dump.format.autoskip = true;
         return true;
     },
     "Option -a, --autoskip -> each whole Block of Zeros after the first as one Line *: "
     "QUILLMOR D -a <filename>\n"},
    {"--fields", nullptr, "name", mode_bit(RunMode::dump), false,
     [](CommandLine& line, const char* value) {
         if (!take_reading(line, DumpReading::fields)) return false;
         line.fields_name = value ? value : "";
         return true;
     },
     "Option --fields[=name] -> every Field of a Template, one a Line: QUILLMOR D --fields[=mbr] "
     "[-s 200] <filename>\n",
     true},
    {"--template", nullptr, "file", editing | mode_bit(RunMode::dump), false,
     [](CommandLine& line, const char* value) {
         line.templates.push_back(value);
         return true;
     },
     "Option --template <file.ksy> -> a Template of one's own, besides the built-in ones\n"},
    {"--color", nullptr, "when", mode_bit(RunMode::dump), false,
     [](CommandLine& line, const char* value) {
         if (parse_colour_choice(value, &line.colour)) return true;
         line.refusal = "quillmor: --color wants auto, always or never, not " + quoted(value) +
                        "\n" + try_help;
         return false;
     },
     "Option --color=auto|always|never -> the Dump in Colour on a Terminal, always or never\n"},
    {"--disasm", nullptr, "16|32|64", mode_bit(RunMode::dump), false,
     [](CommandLine& line, const char* value) {
         if (!take_reading(line, DumpReading::code)) return false;
         if (value == nullptr) return true; // the mode the file starts in
         for (uint8_t m = 0; m < code_mode_count; ++m)
             if (strcmp(value, code_mode_name(m) + 4) == 0) { // "x86-16": "16"
                 line.code_mode = m;
                 return true;
             }
         line.refusal =
             "quillmor: --disasm wants 16, 32 or 64, not " + quoted(value) + "\n" + try_help;
         return false;
     },
     "Option --disasm[=16|32|64] -> the Bytes as x86 Instructions, one a Line: "
     "QUILLMOR D --disasm -s 100 <filename>\n",
     true},
    {"--sum", nullptr, "crc32|md5|sha1|sha256", mode_bit(RunMode::dump), false,
     [](CommandLine& line, const char* value) {
         if (!take_reading(line, DumpReading::sums)) return false;
         if (value == nullptr) return true; // all four
         uint8_t kind = digest_by_name(value);
         if (kind < digest_kind_count) {
             line.sum_kinds = 1u << kind;
             return true;
         }
         line.refusal = "quillmor: --sum wants crc32, md5, sha1 or sha256, not " + quoted(value) +
                        "\n" + try_help;
         return false;
     },
     "Option --sum[=crc32|md5|sha1|sha256] -> the Checksums of the Bytes (-s, -l): "
     "QUILLMOR D --sum <filename>\n",
     true},
    {"--help", "-h", nullptr, 0, true,
     [](CommandLine& line, const char*) {
         line.mode = RunMode::help;
         return true;
     },
     "Options -h, --help -> these Lines; -V, --version -> the Version Line\n"},
    {"--version", "-V", nullptr, 0, true,
     [](CommandLine& line, const char*) {
         line.mode = RunMode::version;
         return true;
     },
     nullptr},
};

// The option words of the two-word form: only the first letter counts, in either case.
struct ModeWord {
    char letter;
    RunMode mode;
    const char* help; // its line in --help; null when the invocation lines tell it
};

static const ModeWord mode_words[] = {
    {'d', RunMode::dump,
     "Option D with File - -> Dump of Stdin, read to its End first: QUILLMOR D - < <filename>\n"},
    {'r', RunMode::patch,
     "Option R -> Patch File from a Dump on Stdin: QUILLMOR R <filename> < dump\n"},
};

// The keys that stand in for others, and the mouse, which --help sums up last.
static const char keys_lines[] =
    "Keys Alt-1 .. Alt-0 -> F1 .. F10; Alt-b -> Shift-F3; Alt-p -> Shift-F9\n"
    "Keys Alt-T -> apply a Template; Alt-N, Alt-M -> next, previous Field; F4 -> the Field view\n"
    "Mouse Click -> Cursor on the Byte; Wheel -> PgUp/PgDn; NO_MOUSE=1 -> no Mouse\n";

std::string help_lines() {
    std::string text = invocation_lines;
    for (const ModeWord& m : mode_words)
        if (m.help != nullptr) text += m.help;
    for (const OptionRow& o : options)
        if (o.help != nullptr) text += o.help;
    return text + keys_lines;
}

static CommandLine refused(std::string why) {
    CommandLine line;
    line.mode = RunMode::refused;
    line.refusal = std::move(why);
    return line;
}

static std::string quoted(const std::string& word) {
    return "'" + word + "'";
}

// The row that word spells, as --name, --name=value, -x or -xvalue; *value is what the
// word itself holds of the value, null when nothing.
static const OptionRow* option_of(const char* word, const char** value) {
    *value = nullptr;
    for (const OptionRow& o : options) {
        size_t n = strlen(o.name);
        if (strncmp(word, o.name, n) == 0 && (word[n] == 0 || (word[n] == '=' && o.value))) {
            if (word[n] == '=') *value = word + n + 1;
            return &o;
        }
        if (o.alias != nullptr && strncmp(word, o.alias, 2) == 0 &&
            (word[2] == 0 || o.value != nullptr)) {
            if (word[2] != 0) *value = word + 2;
            return &o;
        }
    }
    return nullptr;
}

static RunMode mode_of_word(const char* word) {
    for (const ModeWord& m : mode_words)
        if (word[0] == m.letter || word[0] == m.letter - 'a' + 'A') return m.mode;
    return RunMode::refused;
}

// The line after "Wrong Option.": which of the two words was taken as the option word,
// since two file names (to compare them) are the likely mistake.
static std::string not_a_mode(const char* word) {
    return "quillmor: " + quoted(name_for(word)) +
           " was taken as the option word (d dumps, r patches); to edit a file beside another: "
           "quillmor FILE --compare OTHER; more in quillmor --help\n";
}

// The mode as a message names it.
static const char* mode_name(RunMode mode) {
    return mode == RunMode::dump ? "the dump" : mode == RunMode::patch ? "patch mode" : "editing";
}

CommandLine read_command_line(int words, const char* const* word) {
    CommandLine line;
    std::vector<const char*> files;
    std::vector<const OptionRow*> taken;
    bool options_ended = false;
    for (int i = 0; i < words; ++i) {
        const char* w = word[i];
        if (!options_ended && strcmp(w, "--") == 0) {
            options_ended = true;
            continue;
        }
        if (options_ended || w[0] != '-' || w[1] == 0) {
            files.push_back(w);
            continue;
        }
        const char* value = nullptr;
        const OptionRow* row = option_of(w, &value);
        bool alone_here = row != nullptr && row->alone && words == 1;
        if (row == nullptr || (row->alone && !alone_here)) {
            // The first of two words is the option word, whatever it holds.
            if (words == 2 && i == 0) {
                files.push_back(w);
                continue;
            }
            if (row != nullptr)
                return refused("quillmor: option " + quoted(row->name) +
                               " goes alone on the command line\n" + try_help);
            return refused("quillmor: unrecognized option " + quoted(w) + "\n" + try_help);
        }
        if (row->value != nullptr && value == nullptr && !row->value_optional) {
            if (i + 1 == words)
                return refused("quillmor: option " + quoted(row->name) + " requires an argument\n" +
                               try_help);
            value = word[++i];
        }
        if (!row->take(line, value)) return refused(line.refusal);
        taken.push_back(row);
    }
    if (line.mode == RunMode::help || line.mode == RunMode::version) return line;
    if (files.size() == 1) {
        line.mode = RunMode::edit;
        line.path = files[0];
    } else if (files.size() == 2) {
        line.mode = mode_of_word(files[0]);
        line.path = files[1];
        if (line.mode == RunMode::refused) return refused("Wrong Option.\n" + not_a_mode(files[0]));
    }
    for (const OptionRow* row : taken)
        if ((row->modes & mode_bit(line.mode)) == 0)
            return refused("quillmor: option " + quoted(row->name) + " does not go with " +
                           mode_name(line.mode) + "\n" + try_help);
    return line;
}
