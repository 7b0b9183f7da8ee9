// The A86 command lines that sources, their include and link words, A86INC and the
// option word give, as the assembler receives them: one argument per word.

#include "vembro_harness.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace std::string_literals;

// Each test builds source files in a fresh Workspace, runs vembro there and compares the A86 runs
// the workspace recorded with the command lines expected. The first test walks a table of
// CommandCase rows; the others need steps of their own, such as odd directories, a changed PATH or
// a dry run. State carries over between runs in one workspace: a module that is already built
// makes vembro report it as up to date, and recorded runs add up. Tests that run vembro repeatedly
// therefore clear the records and, where a build is expected, remove the module first.
struct CommandCase {
    const char* what;
    // The source must come first: the test compares the module's time with that of the first file.
    // Link files follow it.
    std::vector<std::pair<std::string, std::string>> files; // name, content
    std::vector<std::string> args;                          // vembro's arguments
    std::vector<std::string> env;                           // A86INC and the like
    // Must not be empty, and the last word of the last command must be the module's name, since
    // the test takes the name from there.
    std::vector<std::string> commands;                      // the A86 runs, in order
};

// Arguments come in a fixed order: option word, include names, source, link files, module. In the
// chain case FOO.A86 gives foo.inc and goes over to b.x, b.x goes over to c.x before its own
// include word is reached, and c.x gives c.inc, hence "A86 foo.inc c.inc FOO.A86 b.x c.x FOO.COM".
// Texts with a NUL byte need the s suffix, or the string would end at that byte. A literal is
// split after \xbc where "de" follows, because a hex escape takes in every hex digit behind it.
static const CommandCase command_cases[] = {
    {"no include or link words",
     {{"FOO.A86", "mov ax,1\n"}},
     {"FOO.A86"},
     {},
     {"A86 FOO.A86 FOO.COM"}},
    {"include and link with A86INC and +O",
     {{"FOO.A86", "; #INCLUDE MACROS.INC\n; #LINK IO.A86\n"}, {"IO.A86", "nop\n"}},
     {"+O", "FOO.A86"},
     {"A86INC=C:\\INC\\"},
     {"A86 +O C:\\INC\\MACROS.INC FOO.A86 IO.A86 FOO.OBJ"}},
    {"lower-case include word in a remark keeps the name's case",
     {{"FOO.A86", "mov ax,1 ; #include Macros.Inc\n"}},
     {"FOO.A86"},
     {},
     {"A86 Macros.Inc FOO.A86 FOO.COM"}},
    {"A86INC is joined to the name without a separator",
     {{"FOO.A86", "#include x.inc\n"}},
     {"FOO.A86"},
     {"A86INC=/usr/inc"},
     {"A86 /usr/incx.inc FOO.A86 FOO.COM"}},
    {"A86INC empty",
     {{"FOO.A86", "#include x.inc\n"}},
     {"FOO.A86"},
     {"A86INC="},
     {"A86 x.inc FOO.A86 FOO.COM"}},
    {"keyword anywhere in a word; a name joined to its keyword is not taken; punctuation stays",
     {{"FOO.A86", ";#INCLUDE a.inc #INCLUDES b.inc #include:c.inc d.inc (#include e.inc,\n"}},
     {"FOO.A86"},
     {},
     {"A86 a.inc b.inc d.inc e.inc, FOO.A86 FOO.COM"}},
    {"a word holding both keywords is an include word",
     {{"FOO.A86", "#LINK#INCLUDE x.inc\n"}},
     {"FOO.A86"},
     {},
     {"A86 x.inc FOO.A86 FOO.COM"}},
    {"! after a link word ends the scan",
     {{"FOO.A86", "#include a.inc\n#LINK !\n#include b.inc\n"}},
     {"FOO.A86"},
     {},
     {"A86 a.inc FOO.A86 FOO.COM"}},
    {"a word containing ! after a link word ends the scan too",
     {{"FOO.A86", "#link end!here #include b.inc\n"}},
     {"FOO.A86"},
     {},
     {"A86 FOO.A86 FOO.COM"}},
    {"a link file takes the place of the rest of the source",
     {{"FOO.A86", "#LINK io.a86\n#INCLUDE skipped.inc\n#LINK skipped.a86\n"},
      {"io.a86", "; #include io.inc\n"}},
     {"FOO.A86"},
     {},
     {"A86 io.inc FOO.A86 io.a86 FOO.COM"}},
    {"a chain of link files, each scanned in turn",
     {{"FOO.A86", "#include foo.inc #link b.x\n"},
      {"b.x", "#link c.x #include not-read.inc\n"},
      {"c.x", "#include c.inc\n"}},
     {"FOO.A86"},
     {},
     {"A86 foo.inc c.inc FOO.A86 b.x c.x FOO.COM"}},
    {"! after a link word in a link file",
     {{"FOO.A86", "#link b.x\n"}, {"b.x", "#include b.inc #link ! #include no.inc\n"}},
     {"FOO.A86"},
     {},
     {"A86 b.inc FOO.A86 b.x FOO.COM"}},
    {"a link word names its file in another case",
     {{"FOO.A86", "#LINK io.a86\n"}, {"IO.A86", "#include io.inc\n"}},
     {"FOO.A86"},
     {},
     {"A86 io.inc FOO.A86 io.a86 FOO.COM"}},
    {"an include word as the last word of a file",
     {{"FOO.A86", "#include a.inc #include"}},
     {"FOO.A86"},
     {},
     {"A86 a.inc FOO.A86 FOO.COM"}},
    {"a link word as the last word of a file",
     {{"FOO.A86", "#include a.inc\n#link\n"}},
     {"FOO.A86"},
     {},
     {"A86 a.inc FOO.A86 FOO.COM"}},
    {"an empty source", {{"FOO.A86", ""}}, {"FOO.A86"}, {}, {"A86 FOO.A86 FOO.COM"}},
    {"a source of white space only",
     {{"FOO.A86", " \t\n\r\n\v\f "}},
     {"FOO.A86"},
     {},
     {"A86 FOO.A86 FOO.COM"}},
    {"words after Ctrl-Z are not seen",
     {{"FOO.A86", "#include a.inc\x1a#include b.inc\n"}},
     {"FOO.A86"},
     {},
     {"A86 a.inc FOO.A86 FOO.COM"}},
    {"Ctrl-Z ends a link file's text",
     {{"FOO.A86", "#link b.x\n"}, {"b.x", "#include b.inc\n\x1a#link missing.x\n"}},
     {"FOO.A86"},
     {},
     {"A86 b.inc FOO.A86 b.x FOO.COM"}},
    {"carriage returns are dropped, also inside a word",
     {{"FOO.A86", "#INCLUDE\r\nX.INC\r\n#INC\rLUDE Y.INC\r\n"}},
     {"FOO.A86"},
     {},
     {"A86 X.INC Y.INC FOO.A86 FOO.COM"}},
    // What a NUL byte is followed by cannot be part of a file name or an argument.
    {"a NUL byte ends a link name, so a ! behind it does not end the scan",
     {{"FOO.A86", "#link b.x\0! #include no.inc\n"s}, {"b.x", "#include b.inc\n"}},
     {"FOO.A86"},
     {},
     {"A86 b.inc FOO.A86 b.x FOO.COM"}},
    {"a NUL byte ends a link name before the link list counts it",
     {{"FOO.A86", "#link b.x\0"s + std::string(123, 'x')}, {"b.x", ""}},
     {"FOO.A86"},
     {},
     {"A86 FOO.A86 b.x FOO.COM"}},
    {"a keyword behind a NUL byte in a word is not seen",
     {{"FOO.A86", "junk\0#INCLUDE x.inc\n"s}},
     {"FOO.A86"},
     {},
     {"A86 FOO.A86 FOO.COM"}},
    // Words the scan only passes over may be of any length; only names have a limit.
    {"separator remarks of 130 ; and 130 -",
     {{"FOO.A86",
       "; " + std::string(130, ';') + "\n" + std::string(130, '-') + "\n#include x.inc\n"}},
     {"FOO.A86"},
     {},
     {"A86 x.inc FOO.A86 FOO.COM"}},
    {"a db table written without blanks",
     {{"FOO.A86", "db 0" + std::string(2000, ',') + "\n#include x.inc\n"}},
     {"FOO.A86"},
     {},
     {"A86 x.inc FOO.A86 FOO.COM"}},
    {"keywords deep inside long words are still found",
     {{"FOO.A86", std::string(200, '=') + "#include a.inc " + std::string(150, ';') + "#Link" +
                      std::string(50, '-') + " io.a86\n"},
      {"io.a86", ""}},
     {"FOO.A86"},
     {},
     {"A86 a.inc FOO.A86 io.a86 FOO.COM"}},
    {"a keyword behind a NUL byte in a long word is not seen",
     {{"FOO.A86", std::string(200, 'x') + "\0#include no.inc"s}},
     {"FOO.A86"},
     {},
     {"A86 FOO.A86 FOO.COM"}},
    {"bytes other than a to z are not upper-cased",
     {{"FOO.A86", "#incl\xc3\xbc"
                  "de no.inc #include \xc3\xa4.inc\n"}},
     {"FOO.A86"},
     {},
     {"A86 \xc3\xa4.inc FOO.A86 FOO.COM"}},
    {"a source without extension", {{"PROG", "nop\n"}}, {"PROG"}, {}, {"A86 PROG PROG.COM"}},
    {"only the first dot counts",
     {{"FOO.BAR.A86", ""}},
     {"FOO.BAR.A86"},
     {},
     {"A86 FOO.BAR.A86 FOO.COM"}},
    {"an output name of 15 characters",
     {{"ABCDEFGHIJK.A86", ""}},
     {"ABCDEFGHIJK.A86"},
     {},
     {"A86 ABCDEFGHIJK.A86 ABCDEFGHIJK.COM"}},
    {"option word +o", {{"FOO.A86", ""}}, {"+o", "FOO.A86"}, {}, {"A86 +o FOO.A86 FOO.OBJ"}},
    {"option word +O", {{"FOO.A86", ""}}, {"+O", "FOO.A86"}, {}, {"A86 +O FOO.A86 FOO.OBJ"}},
    {"option word +c+O", {{"FOO.A86", ""}}, {"+c+O", "FOO.A86"}, {}, {"A86 +c+O FOO.A86 FOO.OBJ"}},
    {"option word +x", {{"FOO.A86", ""}}, {"+x", "FOO.A86"}, {}, {"A86 +x FOO.A86 FOO.COM"}},
    {"one option word carrying two options",
     {{"FOO.A86", ""}},
     {"+c +O", "FOO.A86"},
     {},
     {"A86 +c +O FOO.A86 FOO.OBJ"}},
};

TEST(VembroCommandLine, SourcesGiveTheirA86CommandLines) {
    // A workspace for each row keeps modules and link files of one row from changing the outcome
    // of the next.
    for (const CommandCase& c : command_cases) {
        Workspace ws;
        for (const auto& [name, content] : c.files) ws.write(name, content);
        RunResult r = ws.run(c.args, c.env);
        std::vector<std::string> expected;
        for (const std::string& command : c.commands) expected.push_back(a86_run(command));
        // Whole lists are compared, so a missing run, an extra one or a different order fails as
        // well as a wrong argument.
        EXPECT_EQ(ws.a86_runs(), expected) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        // 255 is vembro's status when nothing failed, not an error.
        EXPECT_EQ(r.status, 255) << c.what;
        // The stand-in wrote the module named last; it now carries the source's stamp.
        const std::string module = c.commands.back().substr(c.commands.back().rfind(' ') + 1);
        // The name is what follows the last blank: in "A86 FOO.A86 FOO.COM" the blank is at index
        // 11, so the name starts at 12.
        EXPECT_EQ(ws.mtime(module), ws.mtime(c.files.front().first)) << c.what;
    }
}

// Each PWNED word would create a file if a shell read it, so a missing file and an unchanged
// argument together show that no shell came between vembro and A86.
TEST(VembroCommandLine, ShellSyntaxInASourceReachesA86AsItStands) {
    Workspace ws;
    // The scan splits a source at white space, so ${IFS} stands where a shell command needs a
    // blank. The last word holds both kinds of quote, a wildcard and a backslash, which quoting
    // would be likely to alter.
    const std::vector<std::string> words = {
        "$(touch${IFS}PWNED1).inc", "`touch${IFS}PWNED2`;touch${IFS}PWNED3",
        "x.inc|tee${IFS}PWNED4", ">PWNED5&&touch${IFS}PWNED6", "'\"*\\"};
    std::string source, command = "A86";
    // Source and expected command grow from the same list, so a word added to it is checked
    // without further changes.
    for (const std::string& w : words) {
        source += "; #include " + w + "\n";
        command += " " + w;
    }
    ws.write("FOO.A86", source);
    RunResult r = ws.run({"FOO.A86"});
    EXPECT_EQ(ws.a86_runs(), std::vector<std::string>{a86_run(command + " FOO.A86 FOO.COM")});
    for (const char* name : {"PWNED1", "PWNED2", "PWNED3", "PWNED4", "PWNED5", "PWNED6"})
        EXPECT_FALSE(ws.exists(name)) << name;
    EXPECT_EQ(r.status, 255);
}

TEST(VembroCommandLine, WildcardsMatchRegularFilesOfEitherCaseSortedWithHiddenOnes) {
    Workspace ws;
    // The last two names must not match: notes.txt has another extension, and ab.a86x goes on
    // after the part that fits.
    for (const char* name : {"b.a86", "A.A86", "c.A86", ".hidden.a86", "notes.txt", "ab.a86x"})
        ws.write(name, "");
    // The name fits the patterns, but a directory is no source and must be passed over.
    ws.make_dir("d.a86");
    // The order is by byte value: '.' comes before 'A', and 'A' before 'b'. A name is cut at its
    // first dot, which leaves nothing of .hidden.a86 and makes its module plain .COM.
    const std::vector<std::string> all = {a86_run("A86 .hidden.a86 .COM"),
                                          a86_run("A86 A.A86 A.COM"), a86_run("A86 b.a86 b.COM"),
                                          a86_run("A86 c.A86 c.COM")};
    for (const char* pattern : {"*.a86", "*.A86"}) {
        ws.forget_runs();
        // Without this the second pattern would find the modules of the first up to date and run
        // nothing. In the first round there is nothing to remove, and the failure of remove is
        // ignored.
        for (const char* module : {".COM", "A.COM", "b.COM", "c.COM"})
            std::remove(ws.path(module).c_str());
        RunResult r = ws.run({pattern});
        EXPECT_EQ(ws.a86_runs(), all) << pattern;
        EXPECT_EQ(r.status, 255);
    }
    // The modules stay this time, so the output names exactly the sources that matched. One '?'
    // takes one character, which leaves out .hidden.a86; the directory d.a86 would fit but is not
    // reported.
    ws.forget_runs();
    RunResult r = ws.run({"?.a86"});
    EXPECT_EQ(r.out, "VEMBRO: File A.COM is up to date\nVEMBRO: File b.COM is up to date\n"
                     "VEMBRO: File c.COM is up to date\n");
    EXPECT_TRUE(ws.a86_runs().empty());
}

TEST(VembroCommandLine, APatternThatMatchesNothingIsSilent) {
    Workspace ws;
    ws.write("FOO.A86", "");
    ws.make_dir("dir.xyz");
    // The directory dir.xyz is the one entry that fits the first and last patterns, so these also
    // check that directories do not count as matches. The middle two miss with and without a
    // wildcard.
    for (const char* pattern : {"*.xyz", "BAR.A86", "bar.a8?", "dir.xyz"}) {
        RunResult r = ws.run({pattern});
        EXPECT_EQ(r.out, "") << pattern;
        EXPECT_EQ(r.err, "") << pattern;
        EXPECT_EQ(r.status, 255) << pattern;
    }
    EXPECT_TRUE(ws.a86_runs().empty());
}

TEST(VembroCommandLine, APatternWithADirectoryPartBuildsTheBareNamesInTheCurrentDirectory) {
    Workspace ws;
    ws.make_dir("src");
    // The two sources share a name but include different files, so the include name in the command
    // tells which one was read. The pattern is matched in src, yet the text comes from the current
    // directory.
    ws.write("src/FOO.A86", "#include in-src.inc\n");
    ws.write("FOO.A86", "#include here.inc\n");
    RunResult r = ws.run({"src/*.a86"});
    EXPECT_EQ(ws.a86_runs(), std::vector<std::string>{a86_run("A86 here.inc FOO.A86 FOO.COM")});
    EXPECT_EQ(r.status, 255);
}

TEST(VembroCommandLine, A86IsTheFirstExecutableFileOfThatNameOnPath) {
    Workspace ws;
    ws.write("FOO.A86", "");
    const std::string not_executable = ws.root + "/noexec", a_dir = ws.root + "/dir";
    std::filesystem::create_directories(not_executable);
    std::filesystem::create_directories(a_dir + "/A86");
    // A file made by ofstream has no execute permission, so the search must go on past it. The
    // directory named A86 is the other entry of that name that cannot be run.
    std::ofstream(not_executable + "/A86") << "#!/bin/sh\nexit 0\n";
    // copy_file keeps the permissions, so this copy can be run when an empty PATH entry leads to
    // the current directory.
    std::filesystem::copy_file(ws.bin + "/A86", ws.path("A86"));
    // The third row shows that a refusal is remembered: /nonexistent comes last in the search, yet
    // the error is still "Permission denied". A directory named A86 counts as not found instead.
    const struct {
        std::string path;
        std::string err; // empty when the stand-in ran
    } cases[] = {
        {not_executable + ":" + a_dir + ":" + ws.bin, ""},
        {":/nonexistent", ""}, // an empty entry is the current directory
        {not_executable + ":/nonexistent",
         "VEMBRO: FOO.A86 not assembled: cannot start A86: Permission denied\n"},
        {a_dir, "VEMBRO: FOO.A86 not assembled: cannot start A86: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        ws.forget_runs();
        // A module left by an earlier row would be up to date, and A86 would not be looked for at
        // all.
        std::remove(ws.path("FOO.COM").c_str());
        RunResult r = ws.run({"FOO.A86"}, {"PATH=" + c.path});
        EXPECT_EQ(r.err, c.err) << c.path;
        // An expected error means that no A86 was started, so the number of runs follows from the
        // err column.
        EXPECT_EQ(ws.a86_runs().size(), c.err.empty() ? 1u : 0u) << c.path;
    }
}

TEST(VembroCommandLine, ADryRunShowsTheCommandsInOrderAndChangesNothing) {
    Workspace ws;
    // A.COM is up to date from the start, so the dry run has to report it in its place among the
    // commands.
    ws.built("A.A86", "A.COM");
    ws.write("B.A86", "#include b.inc #link io.x\n");
    ws.write("io.x", "");
    ws.write("C.A86", "");
    ws.write("C.OBJ", "old module\n");
    // The old time makes C.OBJ out of date for the +O row, and gives a known value to compare with
    // at the end.
    ws.set_mtime("C.OBJ", 1000, 0);
    ws.write("D.A86", "#link gone.x\n");
    const struct {
        std::vector<std::string> args;
        std::string out, err;
        int status;
    } cases[] = {
        {{"--dry-run", "[ABC]*.a86"},
         "VEMBRO: File A.COM is up to date\nA86 b.inc B.A86 io.x B.COM\nA86 C.A86 C.COM\n",
         "",
         255},
        {{"--dry-run", "+O", "C.A86"}, "A86 +O C.A86 C.OBJ\n", "", 255},
        // -n stays an option word for A86.
        {{"--dry-run", "-n", "B.A86"}, "A86 -n b.inc B.A86 io.x B.COM\n", "", 255},
        {{"--dry-run", "D.A86"},
         "VEMBRO: Error opening linkfile GONE.X\n",
         "VEMBRO: D.A86 not assembled: cannot open linkfile GONE.X: No such file or directory\n",
         2},
    };
    for (const auto& c : cases) {
        RunResult r = ws.run(c.args);
        EXPECT_EQ(r.out, c.out) << c.args.back();
        EXPECT_EQ(r.err, c.err) << c.args.back();
        EXPECT_EQ(r.status, c.status) << c.args.back();
    }
    // Checked after all rows, so a single row that ran A86, wrote a module or touched C.OBJ is
    // enough to fail.
    EXPECT_TRUE(ws.a86_runs().empty());
    EXPECT_FALSE(ws.exists("B.COM"));
    EXPECT_EQ(ws.mtime("C.OBJ"), std::make_pair(1000LL, 0L));
}

// The dry run's output is run as a shell script, and the arguments A86 then receives are compared
// with those of a real run. They agree only if each word was quoted so that sh gives it back
// unchanged.
TEST(VembroCommandLine, ADryRunLineRunByShRunsWhatTheRealRunRuns) {
    // Names a shell would read more into: a command substitution, a command separator,
    // quotes, a pipe, a glob, a comment, a tilde, a variable.
    const struct {
        std::vector<std::string> args;
        std::string source, text;
    } cases[] = {
        {{"$(id>pwned).a86"}, "$(id>pwned).a86", ""},
        {{"a;b.a86"}, "a;b.a86", ""},
        {{"it's.a86"}, "it's.a86", "#include \"q\".inc"},
        {{"+c;id>pwned", "x.a86"}, "x.a86", "#include ~x #include `id>pwned`"},
        {{"m.a86"}, "m.a86", "#include a|b #INCLUDE #c #include $HOME #link &l.x"},
        {{"*.a86"}, "*.a86", "#include [ab]*"},
    };
    for (const auto& c : cases) {
        Workspace ws;
        ws.write(c.source, c.text);
        // Written for every row, though only m.a86 links it. Its include name starts with '<',
        // which an unquoted line would turn into a redirection.
        ws.write("&l.x", "#include <in");
        std::vector<std::string> dry = {"--dry-run"};
        dry.insert(dry.end(), c.args.begin(), c.args.end());
        const RunResult shown = ws.run(dry);
        // Stops the test here, since the output of a failed dry run is no script worth running.
        ASSERT_EQ(shown.status, 255) << c.source << ": " << shown.err;
        // Going through a file hands the text to sh as printed, with no second layer of quoting
        // that could hide a mistake.
        ws.write("lines.sh", shown.out);
        // A86_LOG points the A86 that sh starts at the log that a86_runs reads, and ws.bin comes
        // first on PATH so that this A86 is the one found.
        const RunResult sh = run_command(
            "cd " + shell_quote(ws.work) + " && PATH=" + shell_quote(ws.bin + ":/usr/bin:/bin") +
            " A86_LOG=" + shell_quote(ws.root + "/a86.log") + " sh lines.sh");
        EXPECT_EQ(sh.status, 0) << c.source << ": " << sh.err;
        EXPECT_FALSE(ws.exists("pwned")) << c.source << ": the shell ran a word as a command";
        // Kept before forget_runs clears the log for the real run.
        const std::vector<std::string> by_sh = ws.a86_runs();
        ws.forget_runs();
        // The script has built the modules already; they must go so that the real run has
        // something to build.
        for (const auto& e : std::filesystem::directory_iterator(ws.work))
            if (e.path().extension() == ".COM") std::filesystem::remove(e.path());
        const RunResult real = ws.run(c.args);
        EXPECT_EQ(real.status, 255) << c.source << ": " << real.err;
        // Without this, two empty lists would compare equal and the row would pass with nothing
        // run.
        ASSERT_EQ(ws.a86_runs().size(), 1u) << c.source;
        EXPECT_EQ(by_sh, ws.a86_runs()) << c.source << ": the line shown was " << shown.out;
    }
}

TEST(VembroCommandLine, DryRunIsAWordOnlyFirstAndWithAPattern) {
    Workspace ws;
    // A source named like the option makes both readings of the word possible, so position alone
    // decides.
    ws.write("--dry-run", "");
    // In the first row "./" makes the word a pattern. In the second the first word is the option
    // and the second the pattern. In the third +O holds the option's place, so --dry-run is again
    // a source.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> runs; // what runs; a dry run runs nothing
        std::string out;
        int status;
    } cases[] = {
        {{"./--dry-run"}, {a86_run("A86 --dry-run --dry-run.COM")}, "A86 ran\n", 255},
        {{"--dry-run", "--dry-run"}, {}, "A86 --dry-run --dry-run.COM\n", 255},
        {{"+O", "--dry-run"}, {a86_run("A86 +O --dry-run --dry-run.OBJ")}, "A86 ran\n", 255},
    };
    for (const auto& c : cases) {
        ws.forget_runs();
        // The first row builds this module, and the second would then report it up to date instead
        // of showing a command.
        std::remove(ws.path("--dry-run.COM").c_str());
        RunResult r = ws.run(c.args);
        EXPECT_EQ(ws.a86_runs(), c.runs) << c.args.back();
        EXPECT_EQ(r.out, c.out) << c.args.back();
        EXPECT_EQ(r.status, c.status) << c.args.back();
    }
    // With no pattern after it, or two words more, it is a wrong command line.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--dry-run"}, {"--dry-run", "+O", "a", "b"}}) {
        RunResult r = ws.run(args);
        // rfind with position 0 looks at the start alone, so this checks that the output begins
        // with the usage text, whatever follows.
        EXPECT_EQ(r.out.rfind("VEMBRO V1.01  Make-Utility", 0), 0u) << args.size();
        EXPECT_EQ(r.status, 1) << args.size();
    }
}

TEST(VembroCommandLine, PatternsFoldTheCaseOfAsciiLettersOnlyWhateverTheLocale) {
    Workspace ws;
    // The literal is split because the 'b' of "bung" is a hex digit and would become part of the
    // escape.
    ws.write("\xc3\xbc"
             "bung.a86",
             ""); // ü in UTF-8
    // Shows that case folding works in each locale, so the empty result for the other name is not
    // just a pattern search that finds nothing.
    ws.write("Q.A86", "");
    for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C"}) {
        ws.forget_runs();
        // Ü and ü are other letters to DOS: only A to Z and a to z are one another's case.
        RunResult r = ws.run({"--dry-run", "\xc3\x9c"
                                           "bung.a86"},
                             {locale});
        EXPECT_EQ(r.out, "") << locale;
        r = ws.run({"--dry-run", "q.a86"}, {locale});
        EXPECT_EQ(r.out, "A86 Q.A86 Q.COM\n") << locale;
        // '?' stands for one byte, as in a DOS name, not for one UTF-8 character.
        r = ws.run({"--dry-run", "??bung.a86"}, {locale});
        // The ü is the two bytes c3 bc, so it takes two '?' to match it, in the UTF-8 locale as in
        // the C one.
        EXPECT_EQ(r.out, "A86 \xc3\xbc"
                         "bung.a86 \xc3\xbc"
                         "bung.COM\n")
            << locale;
    }
}
