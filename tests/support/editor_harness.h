// What the editor's tests drive it with: a scripted keyboard in place of the
// terminal, the screens the editor showed while it waited for keys, and files made
// in a fresh temporary folder (test_files.h).
#pragma once

#include "key_codes.h"
#include "test_files.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

// Keys as the terminal backend delivers them (BIOS words).
constexpr uint16_t ext_key(uint8_t scan) {
    return static_cast<uint16_t>(scan << 8);
}
constexpr uint16_t K_F1 = extended_key(scan_f1), K_F2 = extended_key(scan_f2),
                   K_F3 = extended_key(scan_f3), K_F4 = extended_key(scan_f4),
                   K_F5 = extended_key(scan_f5), K_F6 = extended_key(scan_f6),
                   K_F7 = extended_key(scan_f7), K_F10 = extended_key(scan_f10),
                   K_HOME = extended_key(scan_home), K_UP = extended_key(scan_up),
                   K_PGUP = extended_key(scan_pgup), K_LEFT = extended_key(scan_left),
                   K_RIGHT = extended_key(scan_right), K_END = extended_key(scan_end),
                   K_DOWN = extended_key(scan_down), K_PGDN = extended_key(scan_pgdn),
                   K_INS = extended_key(scan_ins), K_DEL = extended_key(scan_del);
constexpr uint16_t K_BS = key_backspace, K_TAB = key_tab, K_ENTER = key_enter, K_ESC = key_esc;

// Thrown when the editor waits for a key and the script has none left.
struct KeysExhausted : std::runtime_error {
    KeysExhausted() : std::runtime_error("the editor waits for a key the script lacks") {}
};

// Thrown where the editor ends by a signal that came while long work held it: the signal,
// and the account it wrote on standard error.
struct EndedBySignal : std::runtime_error {
    int sig;
    std::string account;
    EndedBySignal(int s, std::string a)
        : std::runtime_error("the editor ended by a signal"), sig(s), account(std::move(a)) {}
};

// A signal that comes once long work holds the ending signals (and is seen at its first
// look), as kill sends it while a fill runs.
void signal_during_long_work(int sig);

// One screen as the terminal was shown it, when the editor began to wait for a key.
struct ShownScreen {
    std::vector<uint8_t> cells; // 4000 bytes, as in the video memory
    int col, row;               // the cursor's cell
    bool block;                 // the cursor's shape: block, or underline
    std::string row_text(int row) const;
    std::string cells_text(int row, int col, int n) const;
};

// Starts every test: fresh editor state, empty key script, colour terminal unless told.
void reset_harness(bool monochrome = false);

// Keys typed after the screen the editor shows next: each comes when it waits.
void press(std::initializer_list<uint16_t> keys);
void press_text(const std::string& text); // each byte a key
void press_keys(const std::vector<uint16_t>& keys);
size_t keys_left();
// Keys typed while the editor works: each look for a key without waiting takes one.
void press_while_busy(std::initializer_list<uint16_t> keys);

// Keys typed ahead: already waiting, before any screen the editor shows from now on
// (as a paste or fast typing delivers them). Read before the scripted ones.
void type_ahead(std::initializer_list<uint16_t> keys);
void type_ahead_text(const std::string& text);
void type_ahead_key(uint16_t key);
size_t keys_typed_ahead();

// The keys a terminal delivers for pasted text: each character marked as pasted, a
// line feed as Enter.
std::vector<uint16_t> pasted(const std::string& text);

// Hands every key the editor waits for to source instead of the script; nothing is
// recorded then. For long generated runs.
void set_key_source(std::function<uint16_t()> source);

const std::vector<ShownScreen>& shown_screens();
const std::vector<ShownScreen>& refreshed_screens(); // shown without waiting for a key
const ShownScreen& last_shown();
// The texts the editor handed the terminal's clipboard, oldest first.
const std::vector<std::string>& clipboard_copies();
int shell_runs();                   // how often the terminal was handed to an interpreter
const std::string& shell_message(); // what the terminal showed above it

// Runs the editor's key loop over the scripted keys until it wants one more key (the
// screen then shows the state after the last key) or the user quits. Returns true
// when the loop ended by quitting.
bool run_keys(std::initializer_list<uint16_t> keys);

// Opens path as the editor does at start-up, takes the screen and loads the first
// window. Fails the test when the file cannot be opened.
void open_in_editor(const std::string& path);

// F1 and "@offset": the window that holds the byte, the cursor on it (after the save
// question, which the keys before it must answer).
void go_to_byte(uint64_t offset);

// Types value over byte i of the window, as the keys would: the byte changed and marked.
void type_over(int i, uint8_t value);

// The 80 cells of a screen row of the video memory, each as its glyph in UTF-8.
std::string row_text(int row);
std::string cells_text(int row, int col, int n); // n cells from (col, row)
uint8_t attr_at(int col, int row);

inline const char save_question[] = "Save patched Sector (CR=Yes/ESC=No) ? ";
inline const char quit_question[] = "Do you want to quit (CR=Yes/ESC=No) ? ";

// How often a question came up on row 22 while the editor waited for its answer
// (it stays up through the keys it ignores).
int times_asked(const char* question);

// A test that edits one file, made fresh in a temporary folder.
class EditorTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::string path;              // the file being edited
    std::vector<uint8_t> original; // its bytes before the test

    void SetUp() override { reset_harness(); }
    void make_file(std::vector<uint8_t> bytes, const std::string& name = "edit.bin");
    void open_file(std::vector<uint8_t> bytes) {
        make_file(std::move(bytes));
        open_in_editor(path);
    }
    // Opens a file that may not be written, as the editor opens it: read-only.
    void open_read_only(std::vector<uint8_t> bytes);
};
