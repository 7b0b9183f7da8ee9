// Only a deliberate key answers the save and quit questions: keys typed ahead of a
// question (fast typing, a paste without brackets) are dropped when it shows, and a
// pasted line end is never an answer. A paste is typed text otherwise: a prompt takes
// it up to its first line end, the panes take it as typed bytes. A reply never runs
// onto row 24, which a 24-row terminal does not show.

#include "editor_harness.h"
#include "editor_state.h"
#include "text_screen.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

class Questions : public EditorTest {
  protected:
    // A file of 0x300 bytes with "needle" at offset 0x10.
    void open_needle_file() {
        std::vector<uint8_t> bytes = pattern_bytes(0x300);
        memcpy(&bytes[0x10], "needle", 6);
        open_file(bytes);
    }
};

TEST_F(Questions, KeysTypedAheadOfAQuestionNeverAnswerIt) {
    struct Case {
        const char* name;
        std::function<void()> type;
        const char* question;
    } cases[] = {
        {"a search, then a row of typed bytes that crosses into the next window",
         [] {
             type_ahead({K_TAB, K_F2});
             type_ahead_text("needle");
             type_ahead({K_ENTER});
             type_ahead_text(std::string(256, 'Z'));
             type_ahead({K_ENTER});
         },
         save_question},
        {"go to sector 1 from a changed window",
         [] {
             type_ahead({'A', K_F1, '1', K_ENTER});
             type_ahead_text("ABCD");
             type_ahead({K_ENTER});
         },
         save_question},
        {"a changed window and the next file",
         [this] {
             type_ahead({'A', K_F5});
             type_ahead_text(dir / "other.bin");
             type_ahead({K_ENTER, K_ENTER});
         },
         save_question},
        {"PgDn from a changed window",
         [] {
             type_ahead({'A', K_PGDN, K_ENTER});
         },
         save_question},
        {"Esc and Enter",
         [] {
             type_ahead({K_ESC, K_ENTER});
         },
         quit_question},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_harness();
        open_needle_file();
        dir.file("other.bin", pattern_bytes(0x100, 7));
        c.type();
        bool quit = run_keys({K_ESC}); // typed once the question is on the screen
        EXPECT_FALSE(quit);
        EXPECT_EQ(keys_typed_ahead(), 0u); // the rest of what was typed ahead is gone
        EXPECT_EQ(times_asked(c.question), 1);
        EXPECT_EQ(read_file(path), original);
    }
}

TEST_F(Questions, AKeyTypedAfterTheQuestionShowsAnswersIt) {
    open_needle_file();
    type_ahead({'A', K_PGDN});
    run_keys({K_ENTER});
    std::vector<uint8_t> expected = original;
    expected[0] = static_cast<uint8_t>(0xA0 | (original[0] & 0x0F));
    EXPECT_EQ(read_file(path), expected);
    EXPECT_EQ(ed.window.offset, 0x100u);
}

TEST_F(Questions, APastedLineEndIsNoAnswer) {
    open_needle_file();
    press({'A', K_PGDN});
    press_keys(pasted("\n\n"));
    EXPECT_FALSE(run_keys({K_ESC}));
    EXPECT_EQ(times_asked(save_question), 1);
    EXPECT_EQ(read_file(path), original);
    press({K_ESC});
    press_keys(pasted("\n"));
    EXPECT_FALSE(run_keys({K_ESC}));
    EXPECT_EQ(times_asked(quit_question), 1);
}

TEST_F(Questions, APromptTakesAPasteUpToItsFirstLineEndAndDropsTheRest) {
    open_needle_file();
    press({K_TAB, K_F2});
    press_keys(pasted("needle\n" + std::string(40, 'Z') + "\n"));
    run_keys({});
    EXPECT_EQ(ed.search.len, 6);
    EXPECT_EQ(memcmp(ed.search.pattern, "needle", 6), 0);
    EXPECT_EQ(row_text(22).substr(0, 12), "Found.      ");
    EXPECT_EQ(keys_left(), 0u);
    EXPECT_EQ(ed.window.dirty, 0); // no Z reached the window
    EXPECT_EQ(read_file(path), original);
}

TEST_F(Questions, APastedLineEndFirstCancelsThePromptWithTheWholePaste) {
    open_needle_file();
    press({K_F1});
    press_keys(pasted("\n1\n"));
    run_keys({});
    EXPECT_EQ(ed.window.offset, 0u);
    EXPECT_EQ(keys_left(), 0u);
    EXPECT_EQ(ed.screen.hw_row, 2); // back on the editing cell
    EXPECT_EQ(ed.window.dirty, 0);  // the paste's "1" typed nothing
}

TEST_F(Questions, PastedTextInThePanesOverwritesBytesAsTypingDoes) {
    open_needle_file();
    press_keys(pasted("4a2B"));
    run_keys({K_TAB});
    press_keys(pasted("hi"));
    run_keys({});
    EXPECT_EQ(ed.window.bytes[0], 0x4A);
    EXPECT_EQ(ed.window.bytes[1], 0x2B);
    EXPECT_EQ(ed.window.bytes[2], 'h');
    EXPECT_EQ(ed.window.bytes[3], 'i');
    EXPECT_EQ(ed.window.dirty, 1);
}

TEST_F(Questions, ALongReplyStaysOnRowsEveryTerminalShows) {
    open_needle_file();
    press({K_TAB, K_F2});
    press_text(std::string(100, 'x'));
    press({K_BS, 'y'});
    run_keys({K_ENTER});
    auto shown_with = [](const std::string& row23) {
        for (const ShownScreen& s : shown_screens())
            if (s.row_text(23) == row23 && s.row == 23 && s.col == 79) return true;
        return false;
    };
    // The cursor waits on the blank cell behind the reply, never on its text.
    EXPECT_TRUE(shown_with(std::string(79, 'x') + " "));
    EXPECT_TRUE(shown_with(std::string(78, 'x') + "y "));
    for (const ShownScreen& s : shown_screens()) {
        EXPECT_LE(s.row, 23);
        EXPECT_EQ(s.row_text(24), std::string(80, ' '));
    }
    EXPECT_EQ(ed.search.len, 79);
    EXPECT_EQ(row_text(22).substr(0, 12), "Not found.  ");
}
