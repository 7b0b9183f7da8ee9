// A long run of random keys, dialogs and replies over random files. After every key
// the editor waits for, the cursor stands on a cell it may stand on, the window is
// where a window may be, and every file on disk holds exactly its original bytes
// with the bytes typed over in the windows the user confirmed written in: nothing else,
// and never longer or shorter; every byte the screen shows is the file's byte on disk or
// is marked as typed over; the value inspector, when on, tells the cursor's byte; the save
// question follows the marks, and F7 gives the byte it takes back its old value with the
// cursor on it. Now and then a burst of keys is typed ahead, as fast typing or a paste
// delivers them; a question that shows in the middle of one must wait for a key typed after
// it, so a burst's Enter that answered one would write a window nobody confirmed. Seeded:
// QUILLMOR_SOAK_SEED and QUILLMOR_SOAK_KEYS repeat or lengthen a run.

#include "editor_harness.h"
#include "editor_state.h"
#include "inspector.h"
#include "main_loop.h"
#include "pane_geometry.h"
#include "screen_draw.h"
#include "text_screen.h"
#include "value_text.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace {

struct SoakDone {};

struct SoakFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SoakFile {
    std::string path;
    std::vector<uint8_t> expected; // what the disk must hold
    bool writable;
};

class Soak {
  public:
    Soak(uint64_t seed, long keys) : rng_(seed), keys_left_(keys) {
        const size_t sizes[] = {0, 1, 255, 256, 257, 700, 0x1000 + 17};
        uint32_t n = 0;
        for (size_t size : sizes) {
            ++n;
            std::string name = "f";
            name.append(std::to_string(n)).append(".bin"); // GCC 12 warns wrongly on "f" + ...
            std::string path = dir_.file(name, pattern_bytes(size, n));
            files_.push_back({path, read_file(path), true});
        }
        std::string ro = dir_.file("readonly.bin", pattern_bytes(600, 99));
        if (!make_unwritable(ro)) throw SoakFailure("cannot make a read-only file here");
        files_.push_back({ro, read_file(ro), false});
    }

    // Runs until the keys are used up; throws SoakFailure when an invariant breaks.
    void run() {
        set_key_source([this] { return next_key(); });
        try {
            for (;;) {
                reset_editor_state();
                open_in_editor(files_[pick(files_.size())].path);
                main_loop();
                end_editing();
                check_files();
            }
        } catch (const SoakDone&) {
        }
        set_key_source(nullptr);
        check_files();
    }

    long keys_typed() const { return keys_typed_; }

  private:
    TempDir dir_;
    std::mt19937_64 rng_;
    long keys_left_;
    long keys_typed_ = 0;
    std::vector<SoakFile> files_;
    std::deque<uint16_t> pending_; // the rest of a reply being typed
    std::string last_path_;        // the file open at the last check

    size_t pick(size_t n) { return static_cast<size_t>(rng_() % n); }
    bool chance(int percent) { return static_cast<int>(rng_() % 100) < percent; }

    [[noreturn]] void fail(const std::string& what) {
        std::ostringstream text;
        text << what << " (after " << keys_typed_ << " keys; cursor (" << int(ed.screen.hw_col)
             << ", " << int(ed.screen.hw_row) << "), window " << std::hex << ed.window.offset
             << ", file " << ed.file.path << ")";
        throw SoakFailure(text.str());
    }

    SoakFile* current_file() {
        for (SoakFile& f : files_)
            if (f.path == ed.file.path) return &f;
        return nullptr;
    }

    void check_file(const SoakFile& f) {
        std::vector<uint8_t> disk = read_file(f.path);
        if (disk.size() != f.expected.size()) fail(f.path + " changed its length");
        if (disk != f.expected) fail(f.path + " holds bytes that were never confirmed");
    }

    // Each byte of the window the screen shows is the file's byte (0 past its end), unless
    // it is shown marked as typed over: no change dropped or never written stays in sight.
    void check_window_shown(const SoakFile& f) {
        uint64_t at = shown_window_offset();
        for (int i = 0; i < 256; ++i) {
            int col = place_col({'h', i, 0}), row = place_row(i);
            if (attr_at(col, row) == attr_changed_colour) continue;
            uint64_t pos = at + static_cast<uint64_t>(i);
            uint8_t disk = pos < f.expected.size() ? f.expected[pos] : 0;
            if (std::stoul(cells_text(row, col, 2), nullptr, 16) != disk)
                fail("byte " + std::to_string(i) +
                     " of the window shows what the file does not hold");
        }
    }

    void check_files() {
        for (const SoakFile& f : files_) check_file(f);
    }

    // Only the file open in the editor can change; all are read again whenever the
    // editor switches files.
    void check_open_file() {
        if (last_path_ != ed.file.path) {
            check_files();
            last_path_ = ed.file.path;
        } else if (const SoakFile* f = current_file()) {
            check_file(*f);
        }
        if (const SoakFile* f = current_file()) check_window_shown(*f);
    }

    void check_state() {
        bool prompt = ed.screen.hw_row >= prompt_row;
        if (!prompt) {
            // A cell of the pane is the one its own place is shown at.
            PanePlace p = cell_place(ed.cursor.pane, ed.screen.hw_col, ed.screen.hw_row);
            if (p.index < 0 || p.index > last_index || place_col(p) != ed.screen.hw_col ||
                place_row(p.index) != ed.screen.hw_row)
                fail("the cursor waits off the current pane");
            if (!cursor_is_block()) fail("the cursor in a pane is not the block");
        } else if (cursor_is_block()) {
            fail("the cursor in the prompt area is the block");
        }
        if (ed.window.offset % 256 != 0) fail("the window is not on a sector");
        if (ed.file.size > 0 && ed.window.offset >= ed.file.size)
            fail("the window lies past the file");
        if (!prompt) check_inspector();
        bool marked = std::find(std::begin(ed.window.changed), std::end(ed.window.changed), 1) !=
                      std::end(ed.window.changed);
        if (marked != (ed.window.dirty != 0)) fail("the save question would not follow the marks");
        check_undone();
    }

    // After F7 took a key back: its byte holds its value from before the key, and the
    // cursor stands on it.
    struct Undone {
        bool pending = false;
        uint64_t window;
        int index;
        uint8_t before;
    } undone_;

    void expect_undo(uint16_t key) {
        if (key != K_F7 || ed.window.typed_count == 0 || ed.screen.hw_row >= prompt_row) return;
        const TypedKey& last = ed.window.typed[ed.window.typed_count - 1];
        undone_ = {true, ed.window.offset, last.index, last.before};
    }

    void check_undone() {
        if (!undone_.pending) return;
        undone_.pending = false;
        if (ed.window.offset != undone_.window) fail("undo moved the window");
        if (ed.window.bytes[undone_.index] != undone_.before)
            fail("undo did not give the byte back its value");
        if (cell_index(ed.cursor.pane, ed.screen.hw_col, ed.screen.hw_row) != undone_.index)
            fail("undo left the cursor off the byte it took back");
    }

    // The inspector row, where it stands, begins with the cursor's own offset and tells
    // its byte, as edited, and no value for a byte past the end of the file.
    void check_inspector() {
        const std::string row = cells_text(23, 0, 80);
        if (ed.inspector.view == 0 || !row.starts_with("@")) return;
        int index = cell_index(ed.cursor.pane, ed.screen.hw_col, ed.screen.hw_row);
        uint64_t pos = ed.window.offset + static_cast<uint64_t>(index);
        if (std::stoull(row.substr(1), nullptr, 16) != pos)
            fail("the inspector tells another byte than the cursor's");
        if (ed.inspector.view == inspector_fields) return; // a field names no byte order
        if (ed.inspector.view == inspector_code) return check_instruction_row(row, pos, index);
        size_t order = row.find("  LE");
        if (order == std::string::npos) order = row.find("  BE");
        if (order == std::string::npos) fail("the inspector names no byte order");
        bool values = row[order + 4] != ' ';
        if (values && pos >= ed.file.size) fail("the inspector reads past the end of the file");
        if (row.compare(order + 4, 5, "  u8 ") == 0 &&
            std::stoul(row.substr(order + 9)) != ed.window.bytes[index])
            fail("the inspector shows another value than the window's byte");
    }

    // The instruction view's row ("@000100h BA 09 01  mov dx, 0x109  x86-16"): its first
    // byte is the window's byte as edited, and past the end it shows none.
    void check_instruction_row(const std::string& row, uint64_t pos, int index) {
        bool shows_byte = row.size() > 12 && row[9] != ' ';
        if (shows_byte && pos >= ed.file.size)
            fail("the instruction view reads past the end of the file");
        if (shows_byte && std::stoul(row.substr(9, 2), nullptr, 16) != ed.window.bytes[index])
            fail("the instruction view shows another byte than the window's");
    }

    bool row22_starts(const char* text) const {
        return cells_text(22, 0, static_cast<int>(strlen(text))) == text;
    }

    // The window as the screen shows it while a save question waits: its offset (the
    // files here are far below 16 MiB, so six digits say it all).
    uint64_t shown_window_offset() const { return std::stoull(cells_text(2, 3, 6), nullptr, 16); }

    uint16_t answer_save_question() {
        SoakFile* f = current_file();
        if (f == nullptr || !f->writable || ed.file.access_mark != ' ')
            fail("a save question for a file that may not be written");
        uint16_t key = chance(50)   ? K_ENTER
                       : chance(90) ? K_ESC
                                    : static_cast<uint16_t>(random_editor_key());
        if (key == K_ENTER) {
            uint64_t at = shown_window_offset();
            size_t len =
                at < f->expected.size() ? std::min<size_t>(256, f->expected.size() - at) : 0;
            for (size_t i = 0; i < len; ++i)
                if (ed.window.changed[i]) f->expected[at + i] = ed.window.bytes[i];
        }
        return key;
    }

    static void queue_text(std::deque<uint16_t>& keys, const std::string& text) {
        for (unsigned char c : text) keys.push_back(c);
    }

    std::string random_hex_word() {
        static const char* const words[] = {
            "0",  "1",  "2",   "3",    "10",   "zz",    "-1", "1000010", "0x2", "ffffffffff",
            "@0", "@1", "@ff", "@100", "@2bc", "@1010", "@",  "@zz",     "@-1", "@0x1f"};
        return words[pick(std::size(words))];
    }

    std::string random_pattern() {
        std::string text;
        size_t pieces = 1 + pick(4);
        for (size_t i = 0; i < pieces; ++i) {
            if (i > 0) text += ',';
            static const char* const bytes[] = {"00", "41", "ff", "7", "", "x", "-1", "123456789"};
            text += bytes[pick(std::size(bytes))];
        }
        if (chance(10)) text += " 42"; // the rest of the line must not leak anywhere
        return text;
    }

    // A reply to the dialog whose prompt is on row 22: typed, then Enter; sometimes
    // cancelled at once, taken back, or abandoned.
    void queue_reply() {
        if (chance(15)) {
            pending_.push_back(chance(50) ? K_ESC : K_ENTER);
            return;
        }
        std::string text;
        if (row22_starts("Enter Offset/100H: "))
            text = random_hex_word();
        else if (row22_starts("Enter new Filename: "))
            text = chance(80) ? files_[pick(files_.size())].path : dir_ / "missing.bin";
        else
            text = random_pattern();
        if (chance(10)) {
            queue_text(pending_, "q");
            pending_.push_back(K_BS);
        }
        queue_text(pending_, text);
        pending_.push_back(chance(5) ? K_ESC : K_ENTER);
    }

    int random_editor_key() {
        static const uint16_t moves[] = {K_UP, K_DOWN, K_LEFT, K_RIGHT, K_PGUP, K_PGDN};
        static const uint16_t idle[] = {ext_key(0x85), K_HOME, K_END, K_INS, K_DEL, ext_key(0x86)};
        static const char digits[] = "0123456789abcdefABCDEF";
        int r = static_cast<int>(rng_() % 100);
        if (r < 40) return moves[pick(std::size(moves))];
        if (r < 62) return static_cast<uint8_t>(digits[pick(sizeof digits - 1)]);
        if (r < 70) return 1 + static_cast<int>(pick(255)); // any character code
        if (r < 75) return K_TAB;
        if (r < 77) return K_ENTER;
        if (r < 79) return K_BS;
        if (r < 82) return K_ESC;
        if (r < 85) return K_F1;
        if (r < 89) return K_F2;
        if (r < 93) return K_F3;
        if (r < 95) return K_F5;
        if (r < 96) return K_F6;
        if (r < 98) return K_F4;
        if (r < 99) return K_F7;
        return idle[pick(std::size(idle))];
    }

    uint16_t next_key() {
        check_state();
        check_open_file();
        if (!pending_.empty()) {
            uint16_t key = pending_.front();
            pending_.pop_front();
            return key;
        }
        if (keys_left_-- <= 0) throw SoakDone();
        ++keys_typed_;
        if (ed.screen.hw_row == 22 && row22_starts(save_question)) return answer_save_question();
        if (ed.screen.hw_row == 22 && row22_starts(quit_question))
            return chance(30) ? K_ENTER : K_ESC;
        // F7 past the window offers to take a saved window back; the files' model keeps
        // to the windows confirmed, so the offer is declined.
        if (ed.screen.hw_row == 22 && row22_starts("Undo ")) return K_ESC;
        if (ed.screen.hw_row >= 22) {
            queue_reply();
            return next_key_of_reply();
        }
        bool burst = chance(3);
        if (burst) type_ahead_burst();
        int key = random_editor_key();
        if (!burst) expect_undo(static_cast<uint16_t>(key)); // a burst's keys come between
        return static_cast<uint16_t>(key);
    }

    // Keys already typed when the next one is read: editor keys, replies' characters
    // and the Enter and Esc that would answer a question.
    void type_ahead_burst() {
        size_t n = 1 + pick(24);
        for (size_t i = 0; i < n; ++i) {
            int r = static_cast<int>(pick(100));
            uint16_t key = r < 25   ? K_ENTER
                           : r < 35 ? K_ESC
                           : r < 60 ? static_cast<uint16_t>("0123456789abcdefZ,"[pick(18)])
                                    : static_cast<uint16_t>(random_editor_key());
            type_ahead_key(key);
        }
    }

    uint16_t next_key_of_reply() {
        uint16_t key = pending_.front();
        pending_.pop_front();
        return key;
    }
};

uint64_t env_number(const char* name, uint64_t fallback) {
    const char* value = getenv(name);
    return value != nullptr && value[0] != 0 ? std::strtoull(value, nullptr, 0) : fallback;
}

} // namespace

TEST(Soak, RandomKeysNeverWriteAnUnconfirmedByteNorLoseTheCursor) {
    reset_harness();
    uint64_t seed = env_number("QUILLMOR_SOAK_SEED", 20261222);
    long keys = static_cast<long>(env_number("QUILLMOR_SOAK_KEYS", 100000));
    Soak soak(seed, keys);
    try {
        soak.run();
    } catch (const SoakFailure& failure) {
        FAIL() << failure.what() << "; repeat with QUILLMOR_SOAK_SEED=" << seed;
    }
    EXPECT_EQ(soak.keys_typed(), keys);
}
