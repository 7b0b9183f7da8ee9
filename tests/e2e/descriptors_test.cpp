// QUILLMOR started with standard input, output or error closed: the file it opens must
// never take their place, so nothing meant for them lands in it.

#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <gtest/gtest.h>

static const std::string quillmor = QUILLMOR_BIN;

TEST(ClosedDescriptors, NothingMeantForThemReachesTheFile) {
    struct Case {
        const char* what;
        std::string args, redirections; // after the program's name; inside the group
        int status;
        const char* err; // the start of standard error ("" for none)
    } cases[] = {
        {"edit, no error output", "", "2>&- </dev/null", 1, ""},
        {"edit, no input", "", "<&-", 1, "quillmor: editing needs a terminal"},
        {"dump, no output", "d ", ">&-", 1,
         "quillmor: error writing the dump: Bad file descriptor"},
        {"dump, no error output", "d ", "2>&-", 0, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string file = dir.file("p.bin", counting_bytes(0x300));
        // The group's own output is captured; inside it the descriptors are closed.
        RunResult r = run_command("{ " + quillmor + " " + c.args + shell_quote(file) + " " +
                                  c.redirections + "; }");
        EXPECT_EQ(read_file(file), counting_bytes(0x300)) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.what << "\n" << r.err;
    }
}

TEST(ClosedDescriptors, AShellThatCannotStartLeavesTheFileAlone) {
    TempDir dir;
    std::string file = dir.file("p.bin", counting_bytes(0x300));
    TmuxSession t(80, 25,
                  "COMSPEC=/nonexistent " + quillmor + " " + shell_quote(file) +
                      " 2>&-; echo status=$?; sleep 60");
    ASSERT_TRUE(t.wait_for_text("000300  ║ F5-Load")) << t.dump();
    t.keys({"F6"});
    ASSERT_TRUE(t.wait_for_text("Enter 'exit' to return to Quillmor.")) << t.dump();
    ASSERT_TRUE(t.wait_for_text("000300  ║ F5-Load")) << t.dump(); // back in the editor
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for_text("Do you want to quit")) << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("status=0")) << t.dump();
    EXPECT_EQ(read_file(file), counting_bytes(0x300));
}
