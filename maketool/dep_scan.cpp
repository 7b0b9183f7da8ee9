#include "dep_scan.h"

#include "ascii_case.h"
#include "messages.h"

#include <cstdio>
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
    if (!open_text(source, text)) return {ScanStop::source_missing, source, text.error};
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
        if (!open_text(word.text, text))
            return {ScanStop::link_missing, upper_case(name), text.error};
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
