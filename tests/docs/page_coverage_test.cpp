// The manual pages against the programs: every text the programs print and every key
// of the editor's dispatch table appears in its page, so that a new message or key
// cannot go undocumented. The texts are taken from the sources themselves.

#include "page_text.h"
#include "test_files.h"
#include "test_process.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

static const std::string source_root = SOURCE_ROOT;
static const std::string quillmor_page = source_root + "/man/quillmor.1";
static const std::string vembro_page = source_root + "/man/vembro.1";

// Literals the programs use but never show: terminfo capabilities and the terminal
// families and modes asked for, the character set names asked of the locale, a stream
// mode, CPU features, devices, system files and the settings read from them, and the
// letters by how common they are.
static const std::set<std::string> not_shown = {
    "Ss",
    "Se",
    "sgr0",
    "cnorm",
    "rmkx",
    "rmcup",
    "smcup",
    "smkx",
    "cup",
    "colors",
    "clear",
    "BE",
    "BD",
    "PS",
    "PE",
    "xterm",
    "tmux",
    "rxvt",
    "[?2004h",
    "[?2004l",
    "UTF-8",
    "utf8",
    "rb",
    "ssse3",
    "avx2",
    "/dev/null",
    "/proc/sys/fs/pipe-max-size",
    "/sys/kernel/mm/transparent_hugepage/enabled",
    "/sys/kernel/mm/transparent_hugepage/hpage_pmd_size",
    "[always]",
    "[madvise]",
    "etaoinshrdlcumwfgypbvkjxqz",
};

static std::string listing(const std::vector<TextPiece>& pieces) {
    std::string text;
    for (const TextPiece& p : pieces)
        text += "  " + p.file + ":" + std::to_string(p.line) + ": \"" + p.text + "\"\n";
    return text;
}

static std::vector<TextPiece> shown_pieces(const std::string& dir) {
    std::vector<TextPiece> pieces;
    for (TextPiece& p : text_pieces_in(dir))
        if (!not_shown.contains(p.text)) pieces.push_back(p);
    return pieces;
}

TEST(TextPieces, AreCutFromLiteralsWhereverTheProgramsBuildTheirTexts) {
    struct Case {
        std::string source;
        std::vector<std::string> pieces;
    } cases[] = {
        {R"(printf("VEMBRO: File %s is up to date\n", name);)", {"VEMBRO: File", "is up to date"}},
        {R"(fprintf(stderr, "VEMBRO: %.*s not assembled: %.*s\n", n, s, m, r);)",
         {"VEMBRO:", "not assembled:"}},
        {R"(report(s, "a word in " + name + " is longer than 127 characters");)",
         {"a word in", "is longer than 127 characters"}},
        {"fputs(\"Es k\\x94\"\n      \"nnen die \\x81\" \"blichen\", out);",
         {"Es k", "nnen die", "blichen"}},
        {"con_puts(\"Found.      \"); // \"not this\"\n/* \"nor this\" */", {"Found."}},
        {"#include \"file_io.h\"\nchar q = '\"'; puts(\"after a quote\");", {"after a quote"}},
        {R"(a = u"ÇüéâäàåçêëèïîìÄÅÉ"; b = L"wide"; c = "  "; d = "00  "; e = "\xBA\xBA"; f = "x";)",
         {}},
        {R"(put_string("   Size:  \xBA F1-Offset  F2-Find \xBA\xBA     File:      \xBA");)",
         {"Size:", "F1-Offset F2-Find", "File:"}},
        {R"(printf("100%% done at %llXh\n", n);)", {"100% done at", "h"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const TextPiece& p : text_pieces(c.source, "x.cpp")) got.push_back(p.text);
        std::vector<std::string> want;
        for (const std::string& w : c.pieces)
            if (w.size() >= 2) want.push_back(w);
        EXPECT_EQ(got, want) << c.source;
    }
}

TEST(TextPieces, AMessageThePageLacksIsReported) {
    const std::string page = "MESSAGES\n   Found.\n          Not\n   found.\n";
    std::vector<TextPiece> pieces = text_pieces(
        "con_puts(\"Found.\"); con_puts(\"Not found.\"); con_puts(\"Brand new.\");", "new.cpp");
    std::vector<TextPiece> missing = missing_from(pieces, page);
    ASSERT_EQ(missing.size(), 1u) << listing(missing);
    EXPECT_EQ(missing[0].text, "Brand new.");
}

// QUILLMOR's texts: its entry's, the editor's, the dump's and patch mode's, and those of
// the reports all its modes share.
static std::vector<TextPiece> quillmor_pieces() {
    std::vector<TextPiece> pieces;
    for (const char* dir : {"/quillmor", "/editor", "/dump", "/common"})
        for (TextPiece& p : shown_pieces(source_root + dir)) pieces.push_back(p);
    return pieces;
}

TEST(ManualPages, HoldEveryTextTheEditorShows) {
    std::vector<TextPiece> pieces = quillmor_pieces();
    ASSERT_FALSE(pieces.empty());
    std::vector<TextPiece> missing = missing_from(pieces, rendered_page(quillmor_page));
    EXPECT_TRUE(missing.empty()) << "not in man/quillmor.1:\n" << listing(missing);
}

TEST(ManualPages, HoldEveryTextVembroShows) {
    std::vector<TextPiece> pieces = shown_pieces(source_root + "/maketool");
    ASSERT_FALSE(pieces.empty());
    std::vector<TextPiece> missing = missing_from(pieces, rendered_page(vembro_page));
    EXPECT_TRUE(missing.empty()) << "not in man/vembro.1:\n" << listing(missing);
}

// The lines of one section of a rendered page, from its heading to the next one.
static std::vector<std::string> section_lines(const std::string& page, const std::string& name) {
    std::vector<std::string> lines;
    std::istringstream in(page);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && !isspace(static_cast<unsigned char>(line[0])))
            inside = line == name;
        else if (inside)
            lines.push_back(normalized(line));
    }
    return lines;
}

// Every key that the key table dispatches on, by its name in the page: each row of the
// table is {code, command, "Name"}.
static std::map<std::string, std::string> dispatched_keys() {
    const std::string table = read_text(source_root + "/editor/app/key_table.cpp");
    std::map<std::string, std::string> keys;
    for (size_t at = table.find("{key_"); at != std::string::npos; at = table.find("{", at + 1)) {
        size_t end = table.find('}', at);
        std::string row = table.substr(at + 1, end - at - 1);
        size_t q = row.find('"');
        if ((!row.starts_with("key_") && !row.starts_with("scan_")) || q == std::string::npos)
            continue;
        keys[row.substr(0, row.find(','))] = row.substr(q + 1, row.rfind('"') - q - 1);
    }
    return keys;
}

TEST(ManualPages, GiveEveryKeyOfTheEditorAnEntryUnderKeys) {
    std::map<std::string, std::string> keys = dispatched_keys();
    for (const char* key : {"key_tab", "key_esc", "scan_f1", "scan_up", "scan_shift_f9"})
        EXPECT_TRUE(keys.contains(key)) << key << " is no longer read from the key table";
    std::vector<std::string> section = section_lines(rendered_page(quillmor_page), "KEYS");
    ASSERT_FALSE(section.empty());
    for (const auto& [key, name] : keys) {
        ASSERT_FALSE(name.empty()) << key << " is dispatched: give it a name in the key table";
        // An entry's tag starts its line: "F1 Go to a sector", or "Up" alone above "Down".
        bool tagged = std::any_of(section.begin(), section.end(), [&](const std::string& l) {
            return l == name || l.starts_with(name + " ");
        });
        EXPECT_TRUE(tagged) << name << " (" << key << ") has no entry under KEYS in man/quillmor.1";
    }
}

TEST(ManualPages, ShowTheUsageTextsAsTheProgramsPrintThem) {
    struct Case {
        std::string command, page;
    } cases[] = {
        {std::string(QUILLMOR_BIN) + " --help", quillmor_page},
        {std::string(VEMBRO_BIN), vembro_page}, // no argument: the usage text
    };
    for (const Case& c : cases) {
        RunResult usage = run_command("LC_ALL=C.UTF-8 " + c.command + " </dev/null 2>/dev/null");
        ASSERT_FALSE(usage.out.empty()) << c.command;
        const std::string page = normalized(rendered_page(c.page));
        std::istringstream lines(usage.out);
        std::string line;
        while (std::getline(lines, line))
            EXPECT_NE(page.find(normalized(line)), std::string::npos)
                << c.command << ": \"" << line << "\" is not in " << c.page;
    }
}

// The words that stand in text between before and after, each made of the characters of
// word_chars only. (std::regex is avoided: GCC 12 warns falsely inside it under the sanitizers.)
static std::set<std::string> captures(const std::string& text, const std::string& before,
                                      const std::string& word_chars, const std::string& after) {
    std::set<std::string> found;
    for (size_t at = text.find(before); at != std::string::npos; at = text.find(before, at + 1)) {
        size_t start = at + before.size();
        size_t end = text.find_first_not_of(word_chars, start);
        if (end != std::string::npos && end > start && text.compare(end, after.size(), after) == 0)
            found.insert(text.substr(start, end - start));
    }
    return found;
}

// Whether some line of section is an entry tagged tag: the tag alone, or starting the line.
static bool has_entry(const std::vector<std::string>& section, const std::string& tag) {
    return std::any_of(section.begin(), section.end(),
                       [&](const std::string& l) { return l == tag || l.starts_with(tag + " "); });
}

TEST(ManualPages, GiveEveryExitStatusAndOptionWordOfVembroAnEntry) {
    const std::string driver = read_text(source_root + "/maketool/make_driver.cpp");
    const std::string page = rendered_page(vembro_page);
    const std::string digits = "0123456789";
    std::set<std::string> statuses;
    for (const std::string& name : captures(driver, "status_", "abcdefghijklmnopqrstuvwxyz", " = "))
        statuses.merge(captures(driver, "status_" + name + " = ", digits, ""));
    statuses.merge(captures(driver, "finish(", digits, ")"));
    for (const char* known : {"0", "1", "2", "255"}) // so that a scan gone blind shows
        EXPECT_TRUE(statuses.contains(known)) << "status " << known << " is no longer found";
    const std::vector<std::string> exit_section = section_lines(page, "EXIT STATUS");
    for (const std::string& status : statuses)
        EXPECT_TRUE(has_entry(exit_section, status)) << status << " has no entry under EXIT STATUS";
    // The rows of the word table begin with the word: {"--jobs", ...
    const std::set<std::string> words = captures(read_text(source_root + "/maketool/run_words.cpp"),
                                                 "{\"", "-abcdefghijklmnopqrstuvwxyz", "\",");
    for (const char* known : {"--help", "--version", "--dry-run", "--jobs"})
        EXPECT_TRUE(words.contains(known)) << known << " is no longer found";
    const std::vector<std::string> options = section_lines(page, "OPTIONS");
    for (const std::string& word : words)
        EXPECT_TRUE(has_entry(options, word)) << word << " has no entry under OPTIONS";
}
