// The loader: what it refuses, where it says the fault is, and the user's templates
// from their folder.
#include "structure_fixture.h"
#include "template_library.h"
#include "test_files.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// One row of the table below: the loader must refuse text, begin its error with the place in
// where, and have what somewhere in the rest.
struct Refused {
    const char* text;
    const char* where; // "LINE:COLUMN"
    const char* what;  // a part of the message
};

// Lines and columns count from 1. In the Bad-Name row the value follows the six characters of "
// id: " on the second line, hence 2:7. A key outside the subset is reported at the key itself
// (imports, 3:3), a bad value at the value, and a missing key at the start of the map that lacks
// it (4:5, just after the dash). A fault inside an expression is placed at the start of the
// expression, so "1 +" gives 5:11.
const Refused refused[] = {
    {"meta: [1, 2", "1:1", "not YAML"},
    {"- a\n- b\n", "1:1", "must be a map"},
    {"seq: []\n", "1:1", "no meta"},
    {"meta:\n  id: Bad-Name\n", "2:7", "meta/id"},
    {"meta:\n  id: x\n  imports: [a]\n", "3:3",
     "imports (in meta) is not part of the template subset"},
    {"meta:\n  id: x\nparams:\n  - id: a\n", "3:1",
     "params (in the template) is not part of the template subset"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    type: u2\n", "5:11", "needs meta/endian"},
    {"meta:\n  id: x\n  endian: middle\n", "3:11", "endian must be le or be"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    type: u4le\n    process: xor(1)\n", "6:5",
     "process (in a seq field)"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    type: b3\n", "5:11", "bit-sized type b3"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    type: nothing\n", "5:11", "unknown type nothing"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    type: other::thing\n", "5:11", "a path or parameters"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    size: 1 +\n", "5:11", "size: expression ends early"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    size: (1\n", "5:11", "expected ')'"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    type: str\n", "4:5", "needs size or size-eos"},
    {"meta:\n  id: x\nseq:\n  - id: a\n", "4:5", "needs size, size-eos or contents"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    size: 1\n    repeat: forever\n", "6:13",
     "repeat must be expr, eos or until"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    size: 1\n    repeat: expr\n", "6:13",
     "needs repeat-expr"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    type: u1\n    enum: colours\n", "6:11",
     "unknown enum colours"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    size: 2\n  - id: a\n    size: 2\n", "6:9",
     "id a used twice"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    size: 1\n    encoding: UTF-8\n", "6:15",
     "encoding belongs to str"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    type: str\n    size: 4\n    encoding: EBCDIC\n", "7:15",
     "encoding EBCDIC"},
    {"meta:\n  id: x\ninstances:\n  a:\n    size: 4\n", "5:5", "needs pos or value"},
    {"meta:\n  id: x\ninstances:\n  a:\n    value: 1\n    pos: 2\n", "5:5",
     "a value instance takes no other key"},
    {"meta:\n  id: x\ntypes:\n  t:\n    meta:\n      id: y\n", "6:7", "meta inside a type"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    type: u1\n    contents: [1]\n", "6:15",
     "contents belongs to fields of bytes"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    contents: [300]\n", "5:16", "a byte must be 0 to 255"},
    {"meta:\n  id: x\nseq:\n  - id: a\n    size: 99999999999999999999999\n", "5:11",
     "number too large"},
    {"meta:\n  id: x\nenums:\n  e:\n    one: a\n", "5:5", "enum value must be a number"},
};

} // namespace

// Runs the whole table through the loader. The checks are EXPECT, so one failing row doesn't keep
// the later rows from being tried.
TEST(TemplateLoad, RefusesWhatIsOutsideTheSubsetWithItsLineAndColumn) {
    for (const Refused& r : refused) {
        // The rows share the same three checks, so the trace is what tells which text failed.
        SCOPED_TRACE(r.text);
        const TemplateLoad l = load_template(r.text, "bad.ksy");
        EXPECT_FALSE(l.tmpl);
        // rfind with position 0 can match at the very start only, which makes this a test for a
        // prefix: file name, place, then a colon and a space.
        EXPECT_EQ(l.error.rfind(std::string("bad.ksy:") + r.where + ": ", 0), 0u) << l.error;
        EXPECT_NE(l.error.find(r.what), std::string::npos) << l.error;
    }
}

// Four shapes of expression that would each cost a recursive parser or evaluator a level per
// operator or bracket: parentheses, a chain of additions, minus signs and the word not. Each must
// come back as an ordinary load error.
TEST(TemplateLoad, ExpressionsNestedBeyondTheBoundAreRefusedNotRecursedInto) {
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    // 20001 ones joined by plus signs: depth without a single bracket, so a bound that counted
    // parentheses alone would not catch it.
    const std::string sum = [] {
        std::string s = "1";
        for (int i = 0; i < 20000; ++i) s += "+1";
        return s;
    }();
    // The braced list holds copies of the strings and lives as long as the loop, so the reference
    // e stays valid in each round.
    for (const std::string& e : {deep, sum, std::string(5000, '-') + "1", [] {
                                     std::string s;
                                     for (int i = 0; i < 5000; ++i) s += "not ";
                                     return s + "1";
                                 }()}) {
        const TemplateLoad l =
            load_template("meta:\n  id: x\nseq:\n  - id: a\n    size: " + e + "\n", "deep.ksy");
        EXPECT_FALSE(l.tmpl);
        // The expression begins after the ten characters of "    size: " on the fifth line. The
        // printed error is cut to 200 characters because the inputs run to 40001 characters and a
        // message may quote them.
        EXPECT_EQ(l.error.rfind("deep.ksy:5:11: size: ", 0), 0u) << l.error.substr(0, 200);
    }
}

// The field recs uses rec before types declares it, and rec uses inner from its own nested types.
// One rec is 2 bytes of u2 plus 5 bytes of inner, and three of them make 7 * 3 = 21. The plain u2
// takes its byte order from meta/endian and is stored as u2be.
TEST(TemplateLoad, TypesDeclaredLaterAndSizesKnownAtLoad) {
    auto t = template_of(
        "meta:\n  id: x\n  endian: be\n"
        "seq:\n  - id: recs\n    type: rec\n    repeat: expr\n    repeat-expr: 3\n"
        "types:\n  rec:\n    seq:\n      - id: a\n        type: u2\n"
        "      - id: b\n        type: inner\n"
        "    types:\n      inner:\n        seq:\n          - id: c\n            size: 5\n");
    // ASSERT here and for fixed_size, because the lines after them dereference the results.
    ASSERT_TRUE(t);
    EXPECT_EQ(t->id, "x");
    ASSERT_TRUE(t->root.fixed_size);
    EXPECT_EQ(*t->root.fixed_size, 21u);
    EXPECT_EQ(t->root.types.at("rec")->seq[0].type_name, "u2be");
}

// Four files cover the cases: boot.ksy adds a new id, mz.ksy reuses a built-in one, broken.ksy is
// refused, and notes.txt yields neither a template nor a refusal.
TEST(TemplateLibrary, TheUsersFolderAddsTemplatesByTheirIdAndSaysWhichItRefused) {
    TempDir config;
    const std::string folder = config / "quillmor/templates";
    // The quotes keep a temporary path with spaces in one piece for the shell.
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    config.file("quillmor/templates/boot.ksy",
                "meta:\n  id: bootrec\n  endian: le\nseq:\n  - id: magic\n    type: u2\n");
    config.file("quillmor/templates/mz.ksy", "meta:\n  id: mz\nseq:\n  - id: only\n    size: 2\n");
    config.file("quillmor/templates/broken.ksy",
                "meta:\n  id: broken\nseq:\n  - id: a\n    type: u9\n");
    config.file("quillmor/templates/notes.txt", "not a template");
    // The text is copied because setenv may invalidate what getenv returned; afterwards the
    // pointer serves just to tell whether the variable was set.
    const char* old = getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    EXPECT_EQ(user_template_folder(), folder);
    TemplateLibrary lib = builtin_library();
    const auto refusals = add_template_folder(lib, user_template_folder());
    // Put back before the ASSERT lines, which leave the test on failure and would otherwise let
    // later tests run with this folder as their configuration.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    // Guards refusals[0] below against an empty list.
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], folder + "/broken.ksy:5:11: unknown type u9");
    ASSERT_TRUE(find_template(lib, "bootrec"));
    // The replaced mz keeps its old position, while bootrec comes last, under its id and not the
    // file name boot.
    EXPECT_EQ(template_names(lib), "mbr gpt fat elf png zip mz bootrec");
    // The user's mz takes the built-in's place.
    EXPECT_EQ(find_template(lib, "mz")->root.seq.size(), 1u);
    // Little-endian, as the template's meta says: 34 12 reads as 1234h, which is 4660.
    const std::vector<uint8_t> bytes = {0x34, 0x12};
    const FieldList f = fields_of(*find_template(lib, "bootrec"), bytes);
    EXPECT_EQ(f.value("bootrec.magic"), "4660 (1234h)");
}

// When XDG_CONFIG_HOME gives no folder, the path is built from HOME with .config added. Both
// variables are saved first and restored at the end.
TEST(TemplateLibrary, TheUsersFolderFallsBackOnHome) {
    const char* xdg = getenv("XDG_CONFIG_HOME");
    const std::string saved = xdg ? xdg : "";
    const char* home = getenv("HOME");
    const std::string saved_home = home ? home : "";
    setenv("XDG_CONFIG_HOME", "", 1);
    setenv("HOME", "/home/someone", 1);
    // An EXPECT, so that the restoring below runs even when the paths differ.
    EXPECT_EQ(user_template_folder(), "/home/someone/.config/quillmor/templates");
    if (xdg)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
}

// The returned text is the path followed by the reason. The root folder exists but is no regular
// file, so it takes another way to refusal than the missing path does.
TEST(TemplateLibrary, AFileThatCannotBeReadIsSaidSo) {
    TemplateLibrary lib;
    EXPECT_EQ(add_template_file(lib, "/nonexistent/x.ksy"),
              "/nonexistent/x.ksy: No such file or directory");
    EXPECT_EQ(add_template_file(lib, "/"), "/: not a regular file");
    // The library started empty, so this shows that neither attempt left anything behind.
    EXPECT_TRUE(lib.templates.empty());
}
