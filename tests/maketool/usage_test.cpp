// The usage text: byte for byte in both locales, for every wrong argument count and,
// with the lines of the word table after it, for --help; the version line for --version.

#include "cp437_utf8.h"
#include "run_words.h"
#include "vembro_harness.h"

#include <gtest/gtest.h>

// Runs vembro with wrong argument counts, with --help or --version alone, and with sources that
// bear those names, and compares the output or the A86 runs. The expected text is kept once, in
// UTF-8; as_cp437 derives the bytes for the C locale and version_line is cut from its first line.
// A change to the usage text therefore needs only this one array edited here.
static const char usage_utf8[] =
    "VEMBRO V1.01  Make-Utility für den Assembler A86\n"
    "Aufruf: VEMBRO [<a86-optionen>] quelldatei\n"
    "\n"
    "Es können die üblichen Optionen an A86 übergeben werden. Standardmäßig werden\n"
    "COM-Dateien erzeugt. Die Option +O veranlaßt A86 beispielsweise, OBJ-Dateien\n"
    "zu erzeugen.\n"
    "\n"
    "Bei Angabe der A86-Quelldatei sind Wildcards zulässig. Es werden nur diejenigen\n"
    "Module im aktuellen Verzeichnis assembliert,\n"
    "\n"
    "  a) zu denen noch kein OBJ- bzw. COM-Modul existiert, oder\n"
    "\n"
    "  b) deren Erstellungsdatum/-uhrzeit nicht mit dem der zugehörigen\n"
    "     OBJ- bzw. COM-Module übereinstimmt.\n"
    "\n"
    "Die im Sourcecode als Remark hinter #INCLUDE oder #LINK angegebenen Dateien\n"
    "werden beim Assemblieren mit einbezogen.\n";

// The usage text's first line up to its two blanks.
static const std::string version_line =
    std::string(usage_utf8).substr(0, std::string(usage_utf8).find("  ")) + "\n";

// The same text as code page 437 bytes: ü 0x81, ö 0x94, ä 0x84, ß 0xE1.
static std::string as_cp437(std::string text) {
    const std::pair<std::string, char> letters[] = {
        {"ü", '\x81'}, {"ö", '\x94'}, {"ä", '\x84'}, {"ß", '\xE1'}};
    // Each pass turns one two-byte letter into a single byte, so the search from the start runs
    // out of matches and ends.
    for (const auto& [utf8, byte] : letters)
        for (size_t at; (at = text.find(utf8)) != std::string::npos;)
            text.replace(at, utf8.size(), 1, byte);
    return text;
}

TEST(VembroUsage, WrongArgumentCountsGiveTheUsageTextInEitherLocaleAndStatusOne) {
    Workspace ws;
    // A real source is present, so a run that went on to assemble despite the extra argument would
    // show in the log.
    ws.write("FOO.A86", "");
    // None, three and four arguments.
    const std::vector<std::vector<std::string>> arg_lists = {
        {}, {"+O", "FOO.A86", "x"}, {"a", "b", "c", "d"}};
    const std::pair<std::string, std::string> locales[] = {{"LC_ALL=C.UTF-8", usage_utf8},
                                                           {"LC_ALL=C", as_cp437(usage_utf8)}};
    for (const auto& args : arg_lists) {
        for (const auto& [locale, text] : locales) {
            RunResult r = ws.run(args, {locale});
            EXPECT_EQ(r.out, text) << locale << " with " << args.size() << " arguments";
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 1);
        }
    }
    // The log is not cleared between the six runs, so this one check covers them all.
    EXPECT_TRUE(ws.a86_runs().empty());
}

TEST(VembroUsage, HelpAndVersionAloneAnswerOnStandardOutputWithStatusZero) {
    Workspace ws;
    const struct {
        std::vector<std::string> args;
        // help_lines() gives code page 437 bytes, so it is converted for the UTF-8 locale and used
        // as it is for C. The version line is plain ASCII and the same in both.
        std::string locale, out;
    } cases[] = {
        {{"--help"}, "LC_ALL=C.UTF-8", usage_utf8 + cp437_text_to_utf8(help_lines())},
        {{"--help"}, "LC_ALL=C", as_cp437(usage_utf8) + help_lines()},
        {{"--version"}, "LC_ALL=C.UTF-8", version_line},
        {{"--version"}, "LC_ALL=C", version_line},
    };
    for (const auto& c : cases) {
        RunResult r = ws.run(c.args, {c.locale});
        EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.locale;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST(VembroUsage, SourcesNamedLikeTheOptionsStayReachable) {
    Workspace ws;
    ws.write("--help", "");
    ws.write("--version", "");
    // The options count only when alone and in lower case. A path prefix, a second argument or
    // capitals make the word a source: in "--help --help" the first is handed to A86 as an option
    // and the second names the file.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> runs;
    } cases[] = {
        {{"./--help"}, {a86_run("A86 --help --help.COM")}},
        {{"+O", "--version"}, {a86_run("A86 +O --version --version.OBJ")}},
        {{"--help", "--help"}, {a86_run("A86 --help --help --help.COM")}},
        {{"--HELP"}, {a86_run("A86 --help --help.COM")}},
    };
    for (const auto& c : cases) {
        ws.forget_runs();
        // Three of the cases build --help.COM; left in place, it would be up to date for the next
        // one and A86 would not run.
        for (const char* module : {"--help.COM", "--version.OBJ"})
            std::remove(ws.path(module).c_str());
        RunResult r = ws.run(c.args);
        EXPECT_EQ(ws.a86_runs(), c.runs) << c.args.back();
        EXPECT_EQ(r.status, 255);
    }
}
