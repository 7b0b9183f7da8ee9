// A stand-in for the terminal backend, and the helpers the editor's tests share.

#include "editor_harness.h"

#include "cp437_terminal.h"
#include "edited_file.h"
#include "editor_state.h"
#include "field_state.h"
#include "main_loop.h"
#include "terminal.h"
#include "text_screen.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

// Keys taken one per wait; the screen is recorded before each is handed over.
static std::deque<uint16_t> script;
static std::deque<uint16_t> typed_ahead; // keys already typed, read without a wait
static std::deque<uint16_t> busy_keys;   // what term_poll_key hands out while the editor works
static std::function<uint16_t()> key_source;
static std::vector<ShownScreen> screens;
static std::vector<ShownScreen> refreshes;
static std::vector<std::string> clipboard_texts; // what term_copy_to_clipboard was handed
static bool fake_monochrome = false;
static int shells = 0;
static std::string last_shell_message;

// ---- The terminal backend, scripted ---------------------------------------------------

bool term_usable() {
    return true;
}
bool term_open() {
    return true;
}
void term_close() {}
bool term_is_monochrome() {
    return fake_monochrome;
}

// Copies the video memory, so later drawing can't change a screen already recorded.
static ShownScreen current_screen() {
    ShownScreen shown;
    shown.cells.assign(ed.screen.video_mem, ed.screen.video_mem + video_bytes);
    shown.col = ed.screen.hw_col;
    shown.row = ed.screen.hw_row;
    shown.block = cursor_is_block();
    return shown;
}

// Typed-ahead keys come first and leave no record, then key_source if one is set, and last the
// script.
uint16_t term_wait_key() {
    if (!typed_ahead.empty()) {
        uint16_t key = typed_ahead.front();
        typed_ahead.pop_front();
        return key;
    }
    if (key_source) return key_source();
    // Recorded before the check for an empty script, so the state after the last key is in screens
    // when KeysExhausted is thrown.
    screens.push_back(current_screen());
    if (script.empty()) throw KeysExhausted();
    uint16_t key = script.front();
    script.pop_front();
    return key;
}

void term_refresh() {
    refreshes.push_back(current_screen());
}

bool term_copy_to_clipboard(const char* text, size_t n) {
    clipboard_texts.emplace_back(text, n);
    return true;
}

// Script keys arrive only while the editor waits, as if typed after each screen was
// seen; keys typed ahead are there at once, and those of press_while_busy when the
// editor looks for keys without waiting.
uint16_t term_poll_key() {
    // Busy keys wait until typed_ahead is empty. The result 0 means that no key is there.
    std::deque<uint16_t>& keys = typed_ahead.empty() ? busy_keys : typed_ahead;
    if (keys.empty()) return 0;
    uint16_t key = keys.front();
    keys.pop_front();
    return key;
}

void press_while_busy(std::initializer_list<uint16_t> keys) {
    busy_keys.insert(busy_keys.end(), keys);
}

// Keys pressed while busy come later, when the editor is at work: they stay.
void term_discard_input() {
    typed_ahead.clear();
}

// A pasted key has scan_pasted in its high byte and the character in its low byte; a zero low byte
// doesn't count as pasted text.
static bool is_pasted(uint16_t key) {
    return (key >> 8) == scan_pasted && (key & 0xFF) != 0;
}

// The rest of a paste is the pasted keys next in line.
void term_drop_paste() {
    while (!typed_ahead.empty() && is_pasted(typed_ahead.front())) typed_ahead.pop_front();
    // If typed_ahead still holds a key, that key isn't pasted and stands before the script, so the
    // paste has ended and the script must stay whole.
    if (typed_ahead.empty())
        while (!script.empty() && is_pasted(script.front())) script.pop_front();
}

void term_run_shell(const char* message) {
    ++shells;
    last_shell_message = message;
}

static bool holding_signals = false;
static int coming_signal = 0; // what term_held_signal gives once long work holds signals

void term_hold_ending_signals(bool on) {
    holding_signals = on;
}
int term_held_signal() {
    // A signal set in advance by signal_during_long_work stays unseen until the editor holds
    // signals.
    return holding_signals ? coming_signal : 0;
}
// Throws where the real backend would end the process. Both signal fields are cleared first, and
// run_keys doesn't catch EndedBySignal, so it reaches the test.
void term_end_by_signal(int sig, const char* account) {
    holding_signals = false;
    coming_signal = 0;
    throw EndedBySignal(sig, account);
}

void signal_during_long_work(int sig) {
    coming_signal = sig;
}

bool term_prompt_line(char* line, size_t, bool* too_long) {
    line[0] = 0;
    *too_long = false;
    return false;
}

// ---- Harness ----------------------------------------------------------------------------

void reset_harness(bool monochrome) {
    // These variables are static and outlive a test, so whatever is left here would leak into the
    // next test of the same process.
    reset_editor_state();
    fields = FieldState{}; // no template applied, the built-ins loaded when first asked for
    script.clear();
    typed_ahead.clear();
    busy_keys.clear();
    key_source = nullptr;
    screens.clear();
    refreshes.clear();
    clipboard_texts.clear();
    fake_monochrome = monochrome;
    shells = 0;
    last_shell_message.clear();
    holding_signals = false;
    coming_signal = 0;
    cp437_utf8_locale = true;
}

// Offset 1F0h is typed as "@1F0". The longest reply is the @, 16 digits and the ending zero, 18
// bytes, which fits. The keys join the end of the script, behind any still waiting there.
void go_to_byte(uint64_t offset) {
    char reply[24];
    snprintf(reply, sizeof reply, "@%llX", static_cast<unsigned long long>(offset));
    press({K_F1});
    press_text(reply);
    run_keys({K_ENTER});
}

void press(std::initializer_list<uint16_t> keys) {
    script.insert(script.end(), keys);
}

void press_text(const std::string& text) {
    // Unsigned, because a signed char of E9h would widen to the key FFE9h instead of 00E9h.
    for (unsigned char c : text) script.push_back(c);
}

void type_ahead(std::initializer_list<uint16_t> keys) {
    typed_ahead.insert(typed_ahead.end(), keys);
}

void type_ahead_text(const std::string& text) {
    for (unsigned char c : text) typed_ahead.push_back(c);
}

void type_ahead_key(uint16_t key) {
    typed_ahead.push_back(key);
}

size_t keys_typed_ahead() {
    return typed_ahead.size();
}

// For example, 'A' becomes scan_pasted in the high byte with 41h in the low one, and a line feed
// becomes 13 with the same mark.
std::vector<uint16_t> pasted(const std::string& text) {
    std::vector<uint16_t> keys;
    for (unsigned char c : text)
        keys.push_back(static_cast<uint16_t>(scan_pasted << 8 | (c == '\n' ? 13 : c)));
    return keys;
}

void press_keys(const std::vector<uint16_t>& keys) {
    script.insert(script.end(), keys.begin(), keys.end());
}

// Typed-ahead keys still go before the source.
void set_key_source(std::function<uint16_t()> source) {
    key_source = std::move(source);
}

size_t keys_left() {
    return script.size();
}
const std::vector<ShownScreen>& shown_screens() {
    return screens;
}
const std::vector<ShownScreen>& refreshed_screens() {
    return refreshes;
}

// The reference points into a vector that grows with each recorded wait, so copy the screen if it
// must outlast further keys.
const ShownScreen& last_shown() {
    if (screens.empty()) throw std::logic_error("no screen was shown yet");
    return screens.back();
}

const std::vector<std::string>& clipboard_copies() {
    return clipboard_texts;
}

int shell_runs() {
    return shells;
}
const std::string& shell_message() {
    return last_shell_message;
}

// Running out of keys is the usual end: the exception unwinds main_loop, while the editor's state
// stays as it is for the next call.
bool run_keys(std::initializer_list<uint16_t> keys) {
    press(keys);
    try {
        main_loop();
    } catch (const KeysExhausted&) {
        return false;
    }
    return true;
}

void open_in_editor(const std::string& path) {
    snprintf(ed.file.path, sizeof ed.file.path, "%s", path.c_str());
    const char* reason = nullptr;
    // A failed ASSERT returns from this function alone: start_editing is skipped, but the calling
    // test goes on unless it checks for the failure.
    ASSERT_TRUE(open_edited_file(&reason)) << path << ": " << reason;
    start_editing();
}

// A cell is two bytes, the character and then its attribute, hence col * 2. cp437_to_utf8 returns
// how many bytes it wrote, and that is the length appended.
static std::string cells_to_text(const uint8_t* cells, int n = screen_cols) {
    std::string text;
    for (int col = 0; col < n; ++col) {
        char utf8[3];
        text.append(utf8, cp437_to_utf8(cells[col * 2], utf8));
    }
    return text;
}

std::string ShownScreen::row_text(int r) const {
    return cells_to_text(&cells[r * row_bytes]);
}
std::string ShownScreen::cells_text(int r, int col, int n) const {
    return cells_to_text(&cells[r * row_bytes + col * 2], n);
}
// Reads the live video memory, unlike the ShownScreen method of the same name, which reads a
// recorded copy.
std::string row_text(int row) {
    return cells_to_text(&ed.screen.video_mem[row * row_bytes]);
}
std::string cells_text(int row, int col, int n) {
    return cells_to_text(&ed.screen.video_mem[row * row_bytes + col * 2], n);
}
// Takes the column first, the reverse of cells_text. The added 1 steps from the character to its
// attribute.
uint8_t attr_at(int col, int row) {
    return ed.screen.video_mem[row * row_bytes + col * 2 + 1];
}

// ---- Questions and files ------------------------------------------------------------

int times_asked(const char* question) {
    int n = 0;
    bool up = false;
    for (const ShownScreen& s : screens) {
        bool asking = s.row == 22 && s.row_text(22).rfind(question, 0) == 0;
        if (asking && !up) ++n;
        up = asking;
    }
    return n;
}

// Keeps the bytes in original so that a test can compare the file with them later.
void EditorTest::make_file(std::vector<uint8_t> bytes, const std::string& name) {
    original = std::move(bytes);
    path = dir.file(name, original);
}

void EditorTest::open_read_only(std::vector<uint8_t> bytes) {
    make_file(std::move(bytes));
    // Stops here if the file can't be made unwritable, since opening it would then not test the
    // read-only case.
    if (!make_unwritable(path)) GTEST_FAIL() << "cannot make " << path << " unwritable here";
    open_in_editor(path);
    EXPECT_EQ(ed.file.access_mark, '*');
}

// Writes straight into the window without passing through the key loop, so the changed mark and
// the dirty flag have to be set along with the byte. The index isn't checked and must lie inside
// the window.
void type_over(int i, uint8_t value) {
    ed.window.bytes[i] = value;
    ed.window.changed[i] = 1;
    ed.window.dirty = 1;
}
