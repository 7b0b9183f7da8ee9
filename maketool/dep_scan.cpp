#include "dep_scan.h"

#include "command_runner.h"
#include "dir_search.h"
#include "messages.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

static bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

WordRead read_word(TextFile& text, TextBuf<128>& word) {
    word.clear();
    int c = text_getc(text);
    while (is_space(c)) c = text_getc(text);
    if (c == EOF) return WordRead::none;
    for (; c != EOF && !is_space(c); c = text_getc(text)) {
        const char ch = static_cast<char>(c);
        if (!word.append({&ch, 1})) return WordRead::too_long;
    }
    return WordRead::word;
}

static char upper_letter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

WordKind read_keyword(TextFile& text) {
    int c = text_getc(text);
    while (is_space(c)) c = text_getc(text);
    if (c == EOF) return WordKind::none;
    // The word's last eight characters, enough to hold either keyword, oldest first.
    char tail[8] = {};
    bool include = false, link = false, past_nul = false;
    for (; c != EOF && !is_space(c); c = text_getc(text)) {
        past_nul = past_nul || c == 0;
        if (past_nul) continue;
        memmove(tail, tail + 1, sizeof tail - 1);
        tail[sizeof tail - 1] = upper_letter(static_cast<char>(c));
        const std::string_view seen(tail, sizeof tail);
        include = include || seen == "#INCLUDE";
        link = link || seen.ends_with("#LINK");
    }
    return include ? WordKind::include : link ? WordKind::link : WordKind::other;
}

// Only a to z change; every other byte stays as it is.
static void upper_ascii(char* text) {
    for (; *text; ++text) *text = upper_letter(*text);
}

// A file is one device and inode, however the name that reached it was written.
static bool already_read(const std::vector<std::pair<uint64_t, uint64_t>>& files,
                         const TextFile& f) {
    for (const auto& [dev, ino] : files)
        if (dev == f.dev && ino == f.ino) return true;
    return false;
}

// The word as far as its first NUL byte: all of it that a file name or an argument of
// the assembler can hold, so all that the scan looks at or passes on.
static std::string_view name_part(const TextBuf<128>& word) {
    return word.text;
}

// Reads the word after a keyword; finished when there is none.
static bool next_name(TextFile& text, TextBuf<128>& word, const std::string& file,
                      ScanResult& result) {
    WordRead r = read_word(text, word);
    if (r == WordRead::too_long) result = {ScanStop::name_too_long, file};
    return r == WordRead::word;
}

ScanResult scan_module(const char* source, std::string_view include_prefix, ScanLists& lists) {
    TextFile text;
    if (!open_text(source, text)) return {ScanStop::source_missing, source};
    std::vector<std::pair<uint64_t, uint64_t>> files_read = {{text.dev, text.ino}};
    std::string file = source; // the name of the file being read, for messages
    ScanResult result;
    TextBuf<128> word;
    for (;;) {
        const WordKind kind = read_keyword(text);
        if (kind == WordKind::none) break;
        if (kind == WordKind::other) continue;
        if (!next_name(text, word, file, result)) break;
        const std::string_view name = name_part(word);
        if (kind == WordKind::include) {
            if (*unpassable_char(name)) {
                result = {ScanStop::include_unpassable, word.text};
                break;
            }
            if (lists.include_list.append(std::string(include_prefix) + word.text + " ")) continue;
            result = {ScanStop::include_list_full, word.text};
            break;
        }
        if (name.find('!') != std::string_view::npos) break;
        if (*unpassable_char(name)) {
            result = {ScanStop::link_unpassable, word.text};
            break;
        }
        if (!lists.link_list.append(std::string(name_part(word)) + " ")) {
            result = {ScanStop::link_list_full, word.text};
            break;
        }
        // The link file takes the place of the rest of this file, which is never read.
        close_text(text);
        if (!open_text(word.text, text)) {
            upper_ascii(word.text);
            return {ScanStop::link_missing, word.text};
        }
        if (already_read(files_read, text)) {
            result = {ScanStop::link_cycle, word.text};
            break;
        }
        files_read.emplace_back(text.dev, text.ino);
        file = word.text;
    }
    close_text(text);
    return result;
}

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
static bool report_scan_stop(const ScanResult& scan, TextBuf<128>& source_name,
                             std::string_view source) {
    switch (scan.stop) {
    case ScanStop::finished: return false;
    case ScanStop::source_missing:
        upper_ascii(source_name.text);
        printf("VEMBRO: Error opening sourcefile %s\n", source_name.text);
        break;
    case ScanStop::link_missing:
        printf("VEMBRO: Error opening linkfile %s\n", scan.name.c_str());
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

static BuildResult run_assembler(const TextBuf<512>& command_line, std::string_view source,
                                 std::string_view target) {
    RunOutcome run = run_command(command_line.view());
    if (run.started) {
        learn_module(target, run.succeeded);
        if (run.signal == 0) return run.succeeded ? BuildResult::assembled : BuildResult::failed;
        report_not_assembled(source, "A86 ended by signal " + std::to_string(run.signal));
        return BuildResult::failed;
    }
    std::vector<std::string> words = split_command(command_line.view());
    report_not_assembled(source, "cannot start " + words.front() + ": " + strerror(run.error));
    return BuildResult::not_run;
}

BuildResult build_module(TextBuf<128>& source_name, const MakeSettings& settings) {
    const std::string source(source_name.view()); // the name without the blank
    TextBuf<16> target_name;
    const std::string target = out_module_name(source, settings.out_ext.view());
    if (!target_name.append(target)) {
        report_not_assembled(source, "its output name " + target + " is longer than 15 characters");
        return BuildResult::not_run;
    }
    if (!source_name.append(" ")) {
        report_not_assembled(source, "its name is longer than 126 characters");
        return BuildResult::not_run;
    }
    if (*unpassable_char(source)) {
        report_not_assembled(source, std::string("its name holds ") + unpassable_char(source));
        return BuildResult::not_run;
    }
    TextBuf<64> include_prefix;
    const char* a86inc = getenv("A86INC");
    if (a86inc && !include_prefix.append(a86inc)) {
        report_not_assembled(source, "A86INC is longer than 63 characters");
        return BuildResult::not_run;
    }
    if (*unpassable_char(include_prefix.view())) {
        report_not_assembled(source,
                             std::string("A86INC holds ") + unpassable_char(include_prefix.view()));
        return BuildResult::not_run;
    }
    ScanLists lists;
    ScanResult scan = scan_module(source.c_str(), include_prefix.view(), lists);
    if (report_scan_stop(scan, source_name, source)) return BuildResult::not_run;
    TextBuf<512> command_line;
    if (!assemble_command(command_line, settings.command_prefix.view(), lists.include_list.view(),
                          source_name.view(), lists.link_list.view(), target_name.view())) {
        report_not_assembled(source, "its command line exceeds 511 characters");
        return BuildResult::not_run;
    }
    return run_assembler(command_line, source, target_name.view());
}
