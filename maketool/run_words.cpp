// The table of VEMBRO's own words and the reading of the command line by it.

#include "run_words.h"

#include <algorithm>
#include <cstring>
#include <string_view>

// The count of --jobs: decimal digits only, from 1 to max_jobs.
static bool take_job_count(std::string_view word, int& jobs) {
    if (word.empty() || word.size() > 9 ||
        !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int n = std::stoi(std::string(word));
    if (n < 1 || n > max_jobs) return false;
    jobs = n;
    return true;
}

// What a word does with its value (null for a word that takes none, or when the value is
// missing); false, with line.refusal set, for a value it cannot take.
using TakeWord = bool (*)(RunWords& line, RunState& run, const char* value);

struct WordRow {
    const char* name;  // "--jobs"
    const char* value; // the name of its value, or null when it takes none
    bool alone;        // counts only as the one word of the command line
    TakeWord take;
    const char* help; // its line in --help (CP437), or null when it has none
};

static const WordRow run_words[] = {
    {"--dry-run", nullptr, false,
     [](RunWords&, RunState& run, const char*) {
         run.dry_run = true;
         return true;
     },
     "Mit --dry-run als erstem Wort werden die A86-Aufrufe nur angezeigt.\n"},
    {"--jobs", "N", false,
     [](RunWords& line, RunState& run, const char* value) {
         if (value && take_job_count(value, run.jobs)) return true;
         line.refusal = "VEMBRO: --jobs takes a number from 1 to " + std::to_string(max_jobs);
         if (value) line.refusal += std::string(", not \"") + value + "\"";
         return false;
     },
     "Mit --jobs N (oder --jobs=N) davor laufen bis zu N A86-Aufrufe zugleich.\n"},
    {"--help", nullptr, true,
     [](RunWords& line, RunState&, const char*) {
         line.mode = RunMode::help;
         return true;
     },
     nullptr},
    {"--version", nullptr, true,
     [](RunWords& line, RunState&, const char*) {
         line.mode = RunMode::version;
         return true;
     },
     nullptr},
};

std::string help_lines() {
    std::string text = "\n";
    for (const WordRow& row : run_words)
        if (row.help != nullptr) text += row.help;
    return text;
}

// The row word spells, as --name or, for a row with a value, --name=value; *value is
// what the word itself holds of the value, null when nothing.
static const WordRow* row_of(const char* word, const char** value) {
    *value = nullptr;
    for (const WordRow& row : run_words) {
        const size_t n = strlen(row.name);
        if (strncmp(word, row.name, n) != 0) continue;
        if (word[n] == 0) return &row;
        if (word[n] == '=' && row.value != nullptr) {
            *value = word + n + 1;
            return &row;
        }
    }
    return nullptr;
}

RunWords read_run_words(int words, const char* const* word, RunState& run) {
    RunWords line;
    const char* value = nullptr;
    if (words == 1) {
        const WordRow* row = row_of(word[0], &value);
        if (row != nullptr && row->alone) {
            row->take(line, run, nullptr);
            return line;
        }
    }
    std::vector<const WordRow*> taken;
    int at = 0;
    while (at < words) {
        const WordRow* row = row_of(word[at], &value);
        if (row == nullptr || row->alone || std::ranges::find(taken, row) != taken.end()) break;
        ++at;
        if (row->value != nullptr && value == nullptr && at < words) value = word[at++];
        if (!row->take(line, run, value)) {
            line.mode = RunMode::refused;
            return line;
        }
        taken.push_back(row);
    }
    const int rest = words - at;
    if (rest != 1 && rest != 2) {
        line.mode = RunMode::usage;
        return line;
    }
    if (rest == 2) line.option_word = word[at];
    line.pattern = word[words - 1];
    return line;
}
