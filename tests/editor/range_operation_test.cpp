// Alt-X: each operation over a marked range against Python's result on the same bytes
// (a range across windows and blocks, one at the file's end), its undo, and the replies
// that are refused with their reason.

#include "editor_harness.h"
#include "editor_state.h"
#include "range_write.h"
#include "scan_progress.h"
#include "test_process.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

constexpr uint16_t K_ALT_X = extended_key(scan_alt_x);

// A screen row is 80 columns wide, so a whole-row comparison also proves that nothing of an
// earlier, longer message is left behind it. The text must be at most 80 characters: the
// subtraction is unsigned and would wrap to a huge count beyond that.
std::string padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
}

// Python's reading of each operation, over bytes [a, a + n) of the file: the whole file
// as it should be afterwards, on standard output.
const char python_operations[] = R"(
import sys
path, a, n, op = sys.argv[1], int(sys.argv[2], 16), int(sys.argv[3], 16), sys.argv[4].lower()
arg = sys.argv[5] if len(sys.argv) > 5 else ''
d = bytearray(open(path, 'rb').read())
r = d[a:a + n]
if op in ('xor', 'and', 'or', 'add', 'sub'):
    k = [int(x, 16) for x in arg.split(',')]
    f = {'xor': lambda b, c: b ^ c, 'and': lambda b, c: b & c, 'or': lambda b, c: b | c,
         'add': lambda b, c: (b + c) % 256, 'sub': lambda b, c: (b - c) % 256}[op]
    r = bytearray(f(b, k[i % len(k)]) for i, b in enumerate(r))
elif op == 'not':
    r = bytearray(255 - b for b in r)
elif op == 'neg':
    r = bytearray((256 - b) % 256 for b in r)
elif op in ('shl', 'shr', 'rol', 'ror'):
    s = int(arg)
    f = {'shl': lambda b: (b << s) % 256, 'shr': lambda b: b >> s,
         'rol': lambda b: ((b << s) | (b >> (8 - s))) % 256,
         'ror': lambda b: ((b >> s) | (b << (8 - s))) % 256}[op]
    r = bytearray(f(b) for b in r)
else:
    g = int(op[4:]) // 8
    r = bytearray(b''.join(bytes(r[i:i + g][::-1]) for i in range(0, n, g)))
d[a:a + n] = r
sys.stdout.buffer.write(d)
)";

// The tests drive the editor by keys, as a user would: mark sets the range, operate replies to the
// Alt-X prompt, and the outcome is read from the recorded screens and from the file on disk. The
// expected bytes come from python_result, a separate implementation, so an error in the editor's
// arithmetic is not repeated in the expectation.
class RangeOperations : public EditorTest {
  protected:
    // Both are globals that tests here overwrite. The initializers save them as the fixture is
    // constructed, before a test body can change them, and TearDown puts them back so that the
    // next test does not inherit tiny blocks.
    uint64_t block_before = range_block, quiet_before = search_quiet_ns;
    void TearDown() override {
        range_block = block_before;
        search_quiet_ns = quiet_before;
    }

    // The reply to F1 is "@" and the offset in hex: 0x1F0 is typed as "@1F0". The buffer has room
    // for the longest case, "@" with 16 digits and the terminating null.
    static void go_to(uint64_t offset) {
        char reply[24];
        snprintf(reply, sizeof reply, "@%llX", static_cast<unsigned long long>(offset));
        press({K_F1});
        press_text(reply);
        run_keys({K_ENTER});
    }
    // F10 drops the mark at the cursor, and the second move stretches the range to the new cursor
    // position. Both end bytes belong to the range, and first may lie behind last.
    static void mark(uint64_t first, uint64_t last) {
        go_to(first);
        run_keys({K_F10});
        go_to(last);
    }
    // The Enter pressed here ends the reply. The keys in then answer the yes-or-no question that
    // follows, and the list is empty when the reply is expected to be refused before a question
    // appears.
    static void operate(const std::string& reply, std::initializer_list<uint16_t> then) {
        press({K_ALT_X});
        press_text(reply);
        press({K_ENTER});
        run_keys(then);
    }
    static std::string row(int r) { return last_shown().row_text(r); }
    // Searches the recorded screens rather than the last one, because the outcome message has
    // replaced the question on row 22 by the time the keys have run.
    static bool asked(const std::string& text) {
        for (const ShownScreen& s : shown_screens())
            if (s.row_text(22).starts_with(text)) return true;
        return false;
    }
    // What Python makes of the file now under the operation (its words as typed).
    std::vector<uint8_t> python_result(uint64_t first, uint64_t len, const std::string& op,
                                       const std::string& arg) {
        std::string script = dir.file("operations.py", std::string(python_operations));
        char a[24], n[24];
        snprintf(a, sizeof a, "%llX", static_cast<unsigned long long>(first));
        snprintf(n, sizeof n, "%llX", static_cast<unsigned long long>(len));
        // The script reads the file as it is on disk now, so this has to be called before the
        // editor changes it. It prints the whole file, which lets the caller also catch stray
        // writes outside the range.
        RunResult r = run_command("python3 " + shell_quote(script) + " " + shell_quote(path) + " " +
                                  a + " " + n + " " + shell_quote(op) + " " + shell_quote(arg));
        EXPECT_EQ(r.status, 0) << r.err;
        return std::vector<uint8_t>(r.out.begin(), r.out.end());
    }
};

// An empty arg marks an operation that takes no argument.
struct OperationCase {
    const char* op;
    const char* arg;
};

// A list is repeated over the range, counted from the range's first byte. Lists of three do not
// divide a block of 64 bytes: with F0,3C,81 the byte at index 64 takes 3C, as 64 % 3 is 1, so a
// list restarted at each block would show. The last case mixes letter case in both the name and
// the digits.
const OperationCase operation_cases[] = {
    {"xor", "5A"},  {"xor", "DE,AD,BE,EF"}, {"and", "0F"}, {"and", "F0,3C,81"},  {"or", "80,1,40"},
    {"add", "7F"},  {"add", "1,2,3"},       {"sub", "1"},  {"sub", "FF,80,0,7"}, {"not", ""},
    {"neg", ""},    {"shl", "1"},           {"shl", "7"},  {"shr", "3"},         {"rol", "1"},
    {"rol", "5"},   {"ror", "2"},           {"ror", "7"},  {"swap16", ""},       {"swap32", ""},
    {"swap64", ""}, {"XOR", "a5"},
};

TEST_F(RangeOperations, EachOperationLeavesPythonsBytesAndF7TakesItBack) {
    struct Range {
        size_t file_size;
        uint64_t first, last; // the mark, then the cursor
        uint64_t block;       // the range write's block
    } ranges[] = {
        {0x3000, 0x1F0, 0x2FF, 0x40},    // across windows and blocks of 64 bytes
        {0x2FF0, 0x2FEF, 0x2E08, 0x100}, // at the file's end, marked backward
    };
    for (const Range& g : ranges) {
        for (const OperationCase& c : operation_cases) {
            reset_harness();
            range_block = g.block;
            open_file(pattern_bytes(g.file_size, 3));
            uint64_t first = g.first < g.last ? g.first : g.last;
            // Both ends count, hence the 1: 0x2FEF - 0x2E08 + 1 is 0x1E8. Both ranges have lengths
            // divisible by 8 (0x110 and 0x1E8), which swap64 requires.
            uint64_t len = (g.first < g.last ? g.last : g.first) - first + 1;
            std::vector<uint8_t> want = python_result(first, len, c.op, c.arg);
            ASSERT_EQ(want.size(), g.file_size);
            mark(g.first, g.last);
            // The blank goes in only before an argument, so "not" is typed without one at its end.
            std::string reply = std::string(c.op) + (c.arg[0] != 0 ? " " : "") + c.arg;
            operate(reply, {K_ENTER});
            EXPECT_EQ(read_file(path), want) << reply << " at " << first;
            EXPECT_TRUE(row(22).starts_with("Done: ")) << row(22);
            // A completed operation clears the mark; a declined, refused or stopped one keeps it,
            // as the tests below check.
            EXPECT_FALSE(ed.mark.set);
            run_keys({K_F7, K_ENTER});
            EXPECT_EQ(read_file(path), original) << "undo of " << reply;
        }
    }
}

TEST_F(RangeOperations, TheQuestionNamesTheOperationAndF7NamesItToo) {
    open_file(pattern_bytes(0x8000));
    mark(0x6000, 0x60FF);
    // Esc declines the question and leaves the range marked, so the next operation can run without
    // marking again.
    operate("xor 5A", {K_ESC});
    EXPECT_TRUE(asked("Xor 100h Bytes at 006000h-0060FFh with 5A (CR=Yes/ESC=No) ? "));
    EXPECT_EQ(read_file(path), original); // declined: nothing written
    EXPECT_TRUE(ed.mark.set);
    operate("rol 3", {K_ENTER});
    EXPECT_TRUE(asked("Rol 100h Bytes at 006000h-0060FFh by 3 (CR=Yes/ESC=No) ? "));
    EXPECT_EQ(row(22), padded("Done: Rol 100h Bytes at 006000h-0060FFh."));
    run_keys({K_F7, K_ENTER});
    EXPECT_TRUE(asked("Undo Rol of 100h Bytes at 006000h-0060FFh (CR=Yes/ESC=No) ? "));
    EXPECT_EQ(row(22), padded("Undone: Rol of 100h Bytes at 006000h-0060FFh."));
    EXPECT_EQ(read_file(path), original);
}

TEST_F(RangeOperations, AListReadOtherwiseThanItLooksIsToldBelowTheQuestion) {
    struct Case {
        const char* reply;
        const char* question;
        const char* notice;
    } cases[] = {
        {"xor 5A 66", "Xor 10h Bytes at 000010h-00001Fh with 5A ",
         "the list ended at the blank: 66 not used"},
        {"or zz", "Or 10h Bytes at 000010h-00001Fh with 00 ", "zz is not hex: read as 00"},
        {"add 1234", "Add 10h Bytes at 000010h-00001Fh with 34 ",
         "1234 is one number: byte 34; separate bytes with commas"},
        {"and 1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,10",
         "And 10h Bytes at 000010h-00001Fh with 01,02,03,04,05,06,... (CR=Yes/ESC=No) ? ", ""},
    };
    for (const Case& c : cases) {
        reset_harness();
        open_file(pattern_bytes(0x100));
        mark(0x10, 0x1F);
        operate(c.reply, {K_ESC});
        EXPECT_TRUE(asked(c.question)) << c.reply;
        bool told = false;
        for (const ShownScreen& s : shown_screens()) {
            // The notice must stand on the same screen as the question. An empty notice demands a
            // blank row 23, so a list read as typed must not raise one.
            if (s.row_text(22).starts_with(c.question)) told = s.row_text(23) == padded(c.notice);
        }
        EXPECT_TRUE(told) << c.reply;
        EXPECT_EQ(read_file(path), original);
    }
}

// A range too long to undo, at offsets of eight or nine digits: the question keeps its
// answers on row 22, the list giving way to "...", and the notice keeps row 23.
TEST_F(RangeOperations, ALongRangesQuestionKeepsItsAnswersOnItsRow) {
    // The row has 80 columns. At nine-digit offsets the Or question with 5A takes 77 up to its
    // question mark, but Xor with 5A,A5 would take 81; with "..." in place of the list it takes
    // 79.
    struct Case {
        uint64_t first, last;
        const char* reply;
        const char* question; // row 22 while it is asked, its blanks at the end dropped
        const char* notice;   // row 23 then
    } cases[] = {
        {0x10000000, 0x13FFFFFF, "xor DE,AD,BE,EF",
         "Xor 4000000h Bytes at 10000000h-13FFFFFFh with ..., no Undo (CR=Yes/ESC=No) ?", ""},
        {0x10000000, 0x13FFFFFF, "add 1,2 3",
         "Add 4000000h Bytes at 10000000h-13FFFFFFh with ..., no Undo (CR=Yes/ESC=No) ?",
         "the list ended at the blank: 3 not used"},
        {0x100000000, 0x103FFFFFF, "or 5A",
         "Or 4000000h Bytes at 100000000h-103FFFFFFh with 5A, no Undo (CR=Yes/ESC=No) ?", ""},
        {0x100000000, 0x103FFFFFF, "xor 5A,A5",
         "Xor 4000000h Bytes at 100000000h-103FFFFFFh with ..., no Undo (CR=Yes/ESC=No) ?", ""},
    };
    for (const Case& c : cases) {
        reset_harness();
        make_file({});
        // Extending the file with truncate gives it offsets of eight or nine digits without
        // writing gigabytes of data. The extra 0x100 bytes keep the range clear of the file's end.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.last + 0x100)), 0);
        open_in_editor(path);
        mark(c.first, c.last);
        operate(c.reply, {K_ESC});
        bool asked_whole = false;
        for (const ShownScreen& s : shown_screens()) {
            std::string r22 = s.row_text(22);
            // The first 24 characters reach just into the offsets, enough to recognise the
            // question. A wrong ending then fails the full comparison below and prints the text,
            // instead of passing as a screen without the question.
            if (!r22.starts_with(std::string(c.question).substr(0, 24))) continue;
            EXPECT_EQ(r22.substr(0, r22.find_last_not_of(' ') + 1), c.question) << c.reply;
            EXPECT_EQ(s.row_text(23), padded(c.notice)) << c.reply;
            asked_whole = true;
        }
        EXPECT_TRUE(asked_whole) << c.reply;
    }
}

TEST_F(RangeOperations, AWrongReplyIsRefusedWithItsReasonAndNothingIsWritten) {
    struct Case {
        const char* reply;
        // The swap cases depend on it: 0x20 to 0x3B is 1Ch, or 28 bytes, a multiple of 4 but not
        // of 8.
        uint64_t last; // the range is 0x20 to last
        const char* message;
    } cases[] = {
        {"rot 3", 0x3F, "Not an operation: rot"},
        {"xor", 0x3F, "Xor needs a list of hex bytes: xor 5A or xor DE,AD,BE,EF"},
        {"shl", 0x3F, "Shl needs a bit count from 1 to 7: shl 3"},
        {"shr 0", 0x3F, "The bit count is 1 to 7, not 0"},
        {"rol 8", 0x3F, "The bit count is 1 to 7, not 8"},
        {"ror 12", 0x3F, "The bit count is 1 to 7, not 12"},
        {"shl x", 0x3F, "The bit count is 1 to 7, not x"},
        {"shl 3 4", 0x3F, "Nothing goes after shl 3: 4"},
        {"not 5", 0x3F, "Nothing goes after not: 5"},
        {"swap16 x", 0x3F, "Nothing goes after swap16: x"},
        {"swap16", 0x20, "Swap16 needs a length that is a multiple of 2: 1h Bytes marked"},
        {"swap32", 0x41, "Swap32 needs a length that is a multiple of 4: 22h Bytes marked"},
        {"swap64", 0x3B, "Swap64 needs a length that is a multiple of 8: 1Ch Bytes marked"},
    };
    for (const Case& c : cases) {
        reset_harness();
        open_file(pattern_bytes(0x100));
        mark(0x20, c.last);
        // No answer keys are given, since the refusal comes in place of the question.
        operate(c.reply, {});
        EXPECT_EQ(row(22), padded(c.message)) << c.reply;
        EXPECT_EQ(read_file(path), original) << c.reply;
        EXPECT_TRUE(ed.mark.set);
    }
}

TEST_F(RangeOperations, WithoutARangeOrOnAReadOnlyFileNothingIsAsked) {
    open_file(pattern_bytes(0x100));
    run_keys({K_ALT_X});
    EXPECT_EQ(row(22), padded("No Range marked: F10 sets the mark."));
    reset_harness();
    open_read_only(pattern_bytes(0x100));
    mark(0, 0xF);
    // Marking works on a read-only file; the refusal comes at Alt-X itself, before a reply is
    // typed.
    run_keys({K_ALT_X});
    EXPECT_EQ(row(22), padded("File is read-only: changes cannot be saved."));
}

TEST_F(RangeOperations, EscBetweenBlocksStopsAndTellsWhichPartIsWritten) {
    // Blocks of 0x100 split the 0x400 bytes into four, leaving three untouched after a stop at the
    // first boundary.
    range_block = 0x100;
    open_file(pattern_bytes(0x400));
    mark(0, 0x3FF);
    search_quiet_ns = 0;
    // Esc typed once the operation has begun: seen after its first block.
    std::vector<uint16_t> keys = {K_ALT_X, 'n', 'o', 't', K_ENTER, K_ENTER};
    size_t next = 0;
    set_key_source([&]() -> uint16_t {
        if (next == keys.size()) throw KeysExhausted();
        // The last key, at index 5, is the Enter that accepts the question. Esc is queued just as
        // that Enter is handed over: any earlier and it could be dropped or taken as the answer to
        // the question.
        if (next == keys.size() - 1) press_while_busy({K_ESC});
        return keys[next++];
    });
    run_keys({});
    // The source refers to keys and next on this test's stack, so it is removed before they go
    // away, and so that the F7 keys below come from the ordinary queue.
    set_key_source(nullptr);
    EXPECT_EQ(row_text(22), padded("Stopped: Not 400h Bytes at 000000h-0003FFh."));
    EXPECT_EQ(row_text(23), padded("Written 000000h-0000FFh, untouched 000100h-0003FFh"));
    std::vector<uint8_t> expected = original;
    for (size_t i = 0; i < 0x100; ++i) expected[i] = static_cast<uint8_t>(~original[i]);
    EXPECT_EQ(read_file(path), expected);
    EXPECT_EQ(ed.mark.set, 1);
    run_keys({K_F7, K_ENTER}); // what went in is taken back
    // The stop message names the whole 400h bytes asked for, while the undo covers the 100h that
    // were written.
    EXPECT_EQ(last_shown().row_text(22), padded("Undone: Not of 100h Bytes at 000000h-0000FFh."));
    EXPECT_EQ(read_file(path), original);
}

} // namespace
