// VEMBRO's command line: its own words in one table, from which both the reading of the
// words and the lines of --help after the usage text come. Pure: it prints nothing and
// chooses no exit status; the driver does.
//
// The rules: a word of the table marked alone (--help, --version) counts only as the one
// word of the command line. The others count only as leading words, each at most once and
// in any order, a value after the word itself or after '=' (--jobs 4, --jobs=4). The first
// word that is none of them, or a repeat of one taken, starts the rest: one word is the
// pattern, two are the option word for A86 and the pattern, anything else gets the usage
// text. So a source named like a word of the table is still reached as ./--help.
#pragma once

#include "match_steps.h"

#include <string>

enum class RunMode {
    run,     // the pattern (and the option word) are given: the run goes on
    help,    // --help alone
    version, // --version alone
    usage,   // no pattern, or more than two words after the leading ones
    refused, // a leading word's value was refused: RunWords::refusal says why
};

struct RunWords {
    RunMode mode = RunMode::run;
    const char* option_word = nullptr; // the word handed to A86, or null when none was given
    const char* pattern = nullptr;     // the last word, when the run goes on
    std::string refusal;               // refused: the line for standard error, without "\n"
};

// Reads the words after the program's name; the leading words set what they switch in run.
RunWords read_run_words(int words, const char* const* word, RunState& run);

// The lines of --help after the usage text, as CP437 bytes like the usage text: an empty
// line, then the help line of each word of the table that has one.
std::string help_lines();

// The most A86 runs at once that --jobs takes.
inline constexpr int max_jobs = 256;
