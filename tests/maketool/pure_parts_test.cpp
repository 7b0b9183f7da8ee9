// The pure parts, called directly: the word and keyword readers, the output-name rule, the
// option word, the command line and its split into the assembler's arguments.

#include "command_runner.h"
#include "dep_scan.h"
#include "make_driver.h"
#include "module_build.h"
#include "run_words.h"

#include <gtest/gtest.h>

// A text stream over text, which must outlive it.
static TextFile stream_over(const std::string& text) {
    // The length is passed to fmemopen, so a NUL inside text is read as a byte like the others and
    // does not end the stream. The cast only satisfies fmemopen's signature: mode "rb" never
    // writes to the caller's const string. The stream keeps no copy, and the caller ends it with
    // close_text.
    TextFile in;
    in.file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    return in;
}

// Every word of text as read_word delivers it; "<too long>" stands for an overflow.
static std::vector<std::string> words_of(const std::string& text) {
    TextFile in = stream_over(text);
    std::vector<std::string> words;
    // The same size as the longest-word cases below are built around: 127 characters fit in a
    // TextBuf<128>, and the 128th makes read_word answer too_long.
    TextBuf<128> word;
    for (WordRead r; (r = read_word(in, word)) != WordRead::none;) {
        words.push_back(r == WordRead::too_long ? "<too long>" : std::string(word.view()));
        // Collecting ends at the first overflow, so a case says nothing about what read_word would
        // deliver after it: 128 w's followed by " next" give "<too long>" alone.
        if (r == WordRead::too_long) break;
    }
    close_text(in);
    return words;
}

// A carriage return is dropped wherever it stands, so "jo\rined" is one word and a lone one makes
// no word. Byte 0x1A ends the text even in mid-word, but the word begun before it is still
// delivered. The literal holding it is split in two because the "af" of "after" would otherwise be
// read as further hex digits.
TEST(VembroPureParts, WordReader) {
    const std::string w127(127, 'w');
    const struct {
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {" \t\n\v\f\r ", {}},
        {"one", {"one"}},
        {"  mov ax,1 ; #include x.inc\n", {"mov", "ax,1", ";", "#include", "x.inc"}},
        {"a\tb\nc\vd\fe", {"a", "b", "c", "d", "e"}},
        {"cr\r\nlf\r", {"cr", "lf"}},
        {"jo\rined", {"joined"}},
        {"before\x1a"
         "after",
         {"before"}},
        {"a \x1a b", {"a"}},
        {std::string("nul\0byte", 8), {std::string("nul\0byte", 8)}},
        {w127 + " next", {w127, "next"}},
        {w127 + "w next", {"<too long>"}},
    };
    for (const auto& c : cases) EXPECT_EQ(words_of(c.text), c.words) << c.text;
}

// Every word of text as read_keyword tells it: I include, L link, - other.
static std::string kinds_of(const std::string& text) {
    TextFile in = stream_over(text);
    std::string kinds;
    for (WordKind k; (k = read_keyword(in)) != WordKind::none;)
        kinds += k == WordKind::include ? 'I' : k == WordKind::link ? 'L' : '-';
    close_text(in);
    return kinds;
}

// A keyword counts anywhere in a word and in either case, so ";#INCLUDES" is an include and
// "x#linkx" a link. A word holding both is an include whichever comes first. A blank breaks a
// keyword, a carriage return does not, and one that stands after a NUL in its word is not found.
TEST(VembroPureParts, KeywordReader) {
    // Well past the 127 characters read_word can hold: read_keyword must find a keyword behind 300
    // other characters, and has no overflow to report.
    const std::string long_word(300, ';');
    const struct {
        std::string text;
        std::string kinds;
    } cases[] = {
        {"", ""},
        {" \t\n ", ""},
        {"mov ax,1 ; #include x.inc", "---I-"},
        {"#link io.a86 #Include", "L-I"},
        {";#INCLUDES x#linkx", "IL"},
        {"#LINK#INCLUDE #INCLUDE#LINK", "II"},
        {"#lin k #INCLUD E", "----"},
        {long_word + "#include " + long_word + "#LINK" + long_word, "IL"},
        {long_word + long_word, "-"},
        {"#inc\rlude", "I"},
        {std::string("#INCL\0UDE x\0#link", 17), "--"},
        {"#LINK\x1a#INCLUDE", "L"},
        {"#\xc3\xacnclude", "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(kinds_of(c.text), c.kinds) << c.text;
}

// The stem ends at the first dot, not the last, so "A.B.C" gives "A.COM", and it is cut to 13
// characters: the 16 letters A to P come out as A to M. Its case is kept, and an empty stem leaves
// the extension alone.
TEST(VembroPureParts, OutputNameRule) {
    const struct {
        const char *source, *ext, *out;
    } cases[] = {
        {"FOO.A86", ".COM", "FOO.COM"},
        {"foo.a86", ".OBJ", "foo.OBJ"},
        {"PROG", ".COM", "PROG.COM"},
        {"A.B.C", ".COM", "A.COM"},
        {".hidden", ".COM", ".COM"},
        {"TRAILING.", ".COM", "TRAILING.COM"},
        {"ABCDEFGHIJKLM", ".COM", "ABCDEFGHIJKLM.COM"},
        {"ABCDEFGHIJKLMNOP.A86", ".COM", "ABCDEFGHIJKLM.COM"},
    };
    for (const auto& c : cases) EXPECT_EQ(out_module_name(c.source, c.ext), c.out) << c.source;
}

// The word goes into the prefix unchanged with a blank after it, so an empty word leaves two
// blanks. "+O" or "+o" anywhere in it selects .OBJ; "O+" does not.
TEST(VembroPureParts, OptionWord) {
    const struct {
        const char *word, *prefix, *ext;
    } cases[] = {
        {"+O", "A86 +O ", ".OBJ"}, {"+o", "A86 +o ", ".OBJ"},       {"+c+O", "A86 +c+O ", ".OBJ"},
        {"+x", "A86 +x ", ".COM"}, {"+c +o", "A86 +c +o ", ".OBJ"}, {"", "A86  ", ".COM"},
        {"O+", "A86 O+ ", ".COM"},
    };
    for (const auto& c : cases) {
        MakeSettings s;
        ASSERT_TRUE(take_option_word(s, c.word));
        EXPECT_EQ(s.command_prefix.view(), c.prefix) << c.word;
        EXPECT_EQ(s.out_ext.view(), c.ext) << c.word;
    }
    // The word is 124 characters long and ends in "+O", so accepting it would change both fields.
    // That both still hold their defaults shows that a refused word leaves the settings untouched.
    MakeSettings s;
    EXPECT_FALSE(take_option_word(s, std::string(123, '+') + "O"));
    EXPECT_EQ(s.command_prefix.view(), "A86 ");
    EXPECT_EQ(s.out_ext.view(), ".COM");
}

TEST(VembroPureParts, CommandLineIsTheFivePartsJoined) {
    TextBuf<512> line;
    // The parts bring their own trailing blanks; assemble_command puts nothing between them.
    ASSERT_TRUE(assemble_command(line, "A86 +O ", "C:\\INC\\MACROS.INC ", "FOO.A86 ", "IO.A86 ",
                                 "FOO.OBJ"));
    EXPECT_EQ(line.view(), "A86 +O C:\\INC\\MACROS.INC FOO.A86 IO.A86 FOO.OBJ");
    // Four parts of 100 and a tail of 111 make 511 characters, the most a TextBuf<512> takes here;
    // a tail of 112 is refused. The same line is used throughout, so the length of 511 also shows
    // that each call starts afresh instead of appending.
    const std::string part(100, 'p');
    EXPECT_TRUE(assemble_command(line, part, part, part, part, std::string(111, 't')));
    EXPECT_EQ(line.len, 511u);
    EXPECT_FALSE(assemble_command(line, part, part, part, part, std::string(112, 't')));
    EXPECT_EQ(line.len, 0u) << "nothing cut to fit";
}

// Runs of blanks and tabs separate words without making empty ones, also at the end of the line.
// Quotes, "$(" and ";" have no meaning here, so a file name containing them reaches A86 as it is.
TEST(VembroPureParts, CommandSplitsAtBlanksAndTabsOnly) {
    const struct {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"A86 FOO.A86 FOO.COM", {"A86", "FOO.A86", "FOO.COM"}},
        {"A86  +c\t+O  x ", {"A86", "+c", "+O", "x"}},
        {"A86 $(rm -rf) a;b|c 'q\"", {"A86", "$(rm", "-rf)", "a;b|c", "'q\""}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_command(c.line), c.words) << c.line;
}

// Unlike split_command, shell_quoted keeps the spacing between words as it was. A word that needs
// it is wrapped whole in single quotes, and a single quote inside closes them, stands escaped, and
// opens them again: it's.8 becomes 'it'\''s.8'.
TEST(VembroPureParts, ShellQuotingQuotesOnlyTheWordsAShellWouldReadMoreInto) {
    const struct {
        const char* line;
        const char* quoted;
    } cases[] = {
        {"A86 +O inc/MACROS.INC FOO.A86 IO.A86 FOO.OBJ",
         "A86 +O inc/MACROS.INC FOO.A86 IO.A86 FOO.OBJ"},
        {"A86  +c +O x_1,2:3@4%5=6 x.COM", "A86  +c +O x_1,2:3@4%5=6 x.COM"}, // blanks kept
        {"A86 \xc3\xbc"
         "bung.a86 x",
         "A86 \xc3\xbc"
         "bung.a86 x"}, // bytes from 0x80 on are letters to a shell
        {"A86 $(id).8 $(id).COM", "A86 '$(id).8' '$(id).COM'"},
        {"A86 a;b.8 a;b.COM", "A86 'a;b.8' 'a;b.COM'"},
        {"A86 it's.8 x", "A86 'it'\\''s.8' x"},
        {"A86 ' x", "A86 ''\\''' x"},
        {"A86\t~x #y *.8 [a] {a,b} a|b a&b <a >b `id` \"q\" \\n !x ^x x",
         "A86 '~x' '#y' '*.8' '[a]' '{a,b}' 'a|b' 'a&b' '<a' '>b' '`id`' '\"q\"' '\\n' '!x' "
         "'^x' x"},
    };
    for (const auto& c : cases) EXPECT_EQ(shell_quoted(c.line), c.quoted) << c.line;
}

// Leading words are taken first, each at most once; after them come one or two words, the pattern
// last and the option word before it. More or fewer give usage, so "--jobs 2 --jobs 3 x" leaves
// three words and fails, yet the count of 2 already taken stays. A refused count leaves jobs at 1.
TEST(VembroPureParts, CommandLineWords) {
    const struct {
        std::vector<const char*> words;
        RunMode mode;
        bool dry_run;
        int jobs;
        const char* option_word; // null: none
        const char* pattern;     // null: none
        std::string refusal;
    } cases[] = {
        {{"a.a86"}, RunMode::run, false, 1, nullptr, "a.a86", ""},
        {{"+O", "a.a86"}, RunMode::run, false, 1, "+O", "a.a86", ""},
        {{"--help"}, RunMode::help, false, 1, nullptr, nullptr, ""},
        {{"--version"}, RunMode::version, false, 1, nullptr, nullptr, ""},
        // Alone words elsewhere are the option word or the pattern.
        {{"--help", "--help"}, RunMode::run, false, 1, "--help", "--help", ""},
        {{"--dry-run", "--version"}, RunMode::run, true, 1, nullptr, "--version", ""},
        {{"--dry-run", "--jobs", "3", "+O", "x"}, RunMode::run, true, 3, "+O", "x", ""},
        {{"--jobs=8", "--dry-run", "x"}, RunMode::run, true, 8, nullptr, "x", ""},
        // A leading word taken once already starts the rest.
        {{"--dry-run", "--dry-run", "x"}, RunMode::run, true, 1, "--dry-run", "x", ""},
        {{"--jobs", "2", "--jobs", "x"}, RunMode::run, false, 2, "--jobs", "x", ""},
        {{"--jobs", "2", "--jobs", "3", "x"}, RunMode::usage, false, 2, nullptr, nullptr, ""},
        // Only the exact word, or --jobs=: anything else is an option word.
        {{"--dry-run=1", "x"}, RunMode::run, false, 1, "--dry-run=1", "x", ""},
        {{"--jobsx", "x"}, RunMode::run, false, 1, "--jobsx", "x", ""},
        {{}, RunMode::usage, false, 1, nullptr, nullptr, ""},
        {{"--dry-run"}, RunMode::usage, true, 1, nullptr, nullptr, ""},
        {{"a", "b", "c"}, RunMode::usage, false, 1, nullptr, nullptr, ""},
        {{"--jobs"},
         RunMode::refused,
         false,
         1,
         nullptr,
         nullptr,
         "VEMBRO: --jobs takes a number from 1 to 256"},
        {{"--jobs", "0", "x"},
         RunMode::refused,
         false,
         1,
         nullptr,
         nullptr,
         "VEMBRO: --jobs takes a number from 1 to 256, not \"0\""},
        {{"--jobs=", "x"},
         RunMode::refused,
         false,
         1,
         nullptr,
         nullptr,
         "VEMBRO: --jobs takes a number from 1 to 256, not \"\""},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const char* w : c.words) what += std::string(w) + " ";
        // Results come back in two places: dry_run and jobs are written into run, the rest is
        // returned. A fresh RunState for each case keeps one case's flags out of the next.
        RunState run;
        // The words are passed without a program name in front, so a count of 0 means nothing was
        // typed.
        const RunWords line = read_run_words(static_cast<int>(c.words.size()), c.words.data(), run);
        EXPECT_EQ(line.mode, c.mode) << what;
        EXPECT_EQ(run.dry_run, c.dry_run) << what;
        EXPECT_EQ(run.jobs, c.jobs) << what;
        // EXPECT_STREQ takes two null pointers as equal and null as different from "", so an
        // absent word is told apart from an empty one.
        EXPECT_STREQ(line.option_word, c.option_word) << what;
        EXPECT_STREQ(line.pattern, c.pattern) << what;
        EXPECT_EQ(line.refusal, c.refusal) << what;
    }
}

TEST(VembroPureParts, HelpLinesNameEveryLeadingWordAfterAnEmptyLine) {
    const std::string lines = help_lines();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for the leading newline.
    EXPECT_EQ(lines.rfind("\n", 0), 0u);
    EXPECT_EQ(lines.back(), '\n');
    for (const char* word : {"--dry-run", "--jobs N", "--jobs=N"})
        EXPECT_NE(lines.find(word), std::string::npos) << word;
}
