// The text screen layer over ed.screen.video_mem and the hardware cursor.

#include "text_screen.h"

#include "editor_state.h"
#include "terminal.h"

#include <cstring>
#include <string>
#include <vector>

// Keeps the screen as character and attribute pairs in ed.screen.video_mem and draws into it by
// two routes. The put_char family writes at ed.text.pos and sets attributes; the con_ family
// writes at the hardware cursor and keeps the attributes already there. Both record the rows they
// touch through give_row, and scroll_up moves those records along with the cells. Prompts are
// built on the console route: the outermost one saves the editing cell, and closing puts the
// cursor back on it. Nothing reaches the terminal until it is refreshed. Cell coordinates are not
// range-checked.
uint8_t* video_cell(int col, int row) {
    return &ed.screen.video_mem[row * row_bytes + col * 2];
}

// Reads the segment detect_video stored, so detect_video has to run before colours or cursor
// shapes are chosen.
static bool monochrome() {
    return ed.text.segment == mono_segment;
}

void detect_video() {
    ed.text.segment = term_is_monochrome() ? mono_segment : colour_segment;
}

// row must lie in 22 to 24: unlike give_row, this indexes the array without a check.
RowHolder row_holder(int row) {
    return static_cast<RowHolder>(ed.text.row_holders[row - prompt_row]);
}

// Rows outside the prompt area are ignored, so the drawing routines can report whichever row they
// wrote.
void give_row(int row, RowHolder holder) {
    if (row >= prompt_row && row <= prompt_last_row) ed.text.row_holders[row - prompt_row] = holder;
}

// The rows of the prompt area move up with the screen; those that come in below are blank.
static void scroll_holders(int lines) {
    // Going downwards reads each holder before it is overwritten: with lines = 1, row 22 takes
    // 23's, 23 takes 24's, and 24 becomes nobody's.
    for (int row = prompt_row; row <= prompt_last_row; ++row)
        give_row(row, row + lines <= prompt_last_row ? row_holder(row + lines) : held_by_nobody);
}

void scroll_up(int lines, uint8_t attr) {
    // 0 or an out-of-range count becomes the full height, which makes keep 0: nothing is moved and
    // every cell is blanked.
    if (lines <= 0 || lines >= screen_rows) lines = screen_rows;
    scroll_holders(lines);
    int keep = (screen_rows - lines) * row_bytes;
    // Source and destination overlap whenever more than half the screen is kept, hence memmove.
    memmove(ed.screen.video_mem, ed.screen.video_mem + lines * row_bytes, keep);
    for (int i = keep; i < video_bytes; i += 2) {
        ed.screen.video_mem[i] = ' ';
        ed.screen.video_mem[i + 1] = attr;
    }
}

void clear_screen() {
    scroll_up(0, static_cast<uint8_t>(ed.text.attr));
}

void clear_to_editor_colours() {
    // The attribute is set first because clear_screen blanks with it; the prompt area is then
    // repainted in its own colours.
    ed.text.attr = monochrome() ? attr_mono : attr_colour;
    clear_screen();
    clear_prompt_area();
}

void fill_rows(int first, int last, uint8_t attr) {
    for (int row = first; row <= last; ++row) {
        give_row(row, held_by_nobody);
        for (int col = 0; col < screen_cols; ++col) {
            uint8_t* cell = video_cell(col, row);
            cell[0] = ' ';
            cell[1] = attr;
        }
    }
}

void close_all_prompts() {
    ed.prompt.depth = 0;
}

void get_cursor() {
    ed.cursor.col = ed.screen.hw_col;
    ed.cursor.row = ed.screen.hw_row;
}

void set_cursor(uint8_t col, uint8_t row) {
    ed.screen.hw_col = col;
    ed.screen.hw_row = row;
}

void set_cursor_shape(uint8_t start, uint8_t end) {
    ed.screen.cursor_start = start;
    ed.screen.cursor_end = end;
}

void block_cursor() {
    if (monochrome())
        set_cursor_shape(0, 13);
    else
        set_cursor_shape(0, 7);
}

void line_cursor() {
    if (monochrome())
        set_cursor_shape(11, 12);
    else
        set_cursor_shape(6, 7);
}

bool cursor_is_block() {
    return ed.screen.cursor_start == 0;
}

void goto_cell(int col, int row) {
    ed.text.pos = static_cast<uint16_t>(row * row_bytes + col * 2);
}

void put_char(uint8_t ch) {
    give_row(ed.text.pos / row_bytes, held_by_text);
    ed.screen.video_mem[ed.text.pos++] = ch;
    ed.screen.video_mem[ed.text.pos++] = static_cast<uint8_t>(ed.text.attr);
    // Writing the last cell scrolls at once, so pos goes back to the start of the bottom row and
    // never stays past the buffer.
    if (ed.text.pos == video_bytes) {
        ed.text.pos = (screen_rows - 1) * row_bytes;
        scroll_up(1, static_cast<uint8_t>(ed.text.attr));
    }
}

void put_string(const char* text) {
    for (; *text != 0; ++text) put_char(static_cast<uint8_t>(*text));
}

void put_hex(uint32_t value, int8_t digits) {
    // Bounds the count to text's size. Higher digits of value are dropped: 0x1A2B with digits 2
    // prints 2B.
    if (digits > 8) digits = 8;
    char text[8]; // lowest digit first
    for (int i = 0; i < digits; ++i) {
        text[i] = hex_digit_chars[value & 15];
        value >>= 4;
    }
    for (int i = digits - 1; i >= 0; --i) put_char(static_cast<uint8_t>(text[i]));
}

void bios_put_char(uint8_t ch) {
    uint8_t* cell = video_cell(ed.screen.hw_col, ed.screen.hw_row);
    give_row(ed.screen.hw_row, held_by_text);
    cell[0] = ch;
    cell[1] = static_cast<uint8_t>(ed.text.attr);
}

// There is one save slot, so a second save replaces the first.
void save_screen() {
    memcpy(ed.text.saved_screen, ed.screen.video_mem, video_bytes);
    ed.text.saved_col = ed.screen.hw_col;
    ed.text.saved_row = ed.screen.hw_row;
}

void restore_screen() {
    memcpy(ed.screen.video_mem, ed.text.saved_screen, video_bytes);
    set_cursor(ed.text.saved_col, ed.text.saved_row);
}

void clear_prompt_area() {
    fill_rows(prompt_row, prompt_last_row, attr_prompt);
}

void begin_prompt() {
    // Only the outermost prompt records the cursor; an inner one would record a cell in the prompt
    // area, where restart_prompt has put it.
    if (ed.prompt.depth++ == 0) get_cursor();
    restart_prompt();
}

void restart_prompt() {
    line_cursor();
    set_cursor(0, prompt_row);
    clear_prompt_area();
}

void end_prompt() {
    clear_prompt_area();
    leave_prompt();
}

void leave_prompt() {
    // The test keeps depth at 0 when close_all_prompts has already reset it.
    if (ed.prompt.depth > 0) --ed.prompt.depth;
    set_cursor(ed.cursor.col, ed.cursor.row);
    block_cursor();
}

void put_message(const char* text) {
    fill_rows(prompt_row, prompt_row, attr_prompt);
    put_text_at(0, prompt_row, text);
}

std::vector<std::string> rows_of_pieces(const std::vector<std::string>& pieces) {
    const size_t width = screen_cols;
    std::vector<std::string> rows;
    bool open = false;
    for (const std::string& piece : pieces) {
        // The 1 is the joining blank: 40 and 39 characters fill a row of 80 exactly, while 40 and
        // 40 need two rows.
        if (open && rows.back().size() + 1 + piece.size() <= width) {
            rows.back() += " " + piece;
        } else {
            rows.push_back(piece);
            open = true;
        }
    }
    return rows;
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    for (size_t at = 0;;) {
        size_t blank = text.find(' ', at);
        // Adjacent blanks give empty words, so joining the words again restores the original
        // spacing.
        words.push_back(text.substr(at, blank == std::string::npos ? blank : blank - at));
        if (blank == std::string::npos) return words;
        at = blank + 1;
    }
}

void put_message_lines(const std::vector<std::string>& lines) {
    int row = prompt_row;
    for (const std::string& line : lines) {
        put_text_at(0, row, line.c_str());
        // Rounds up to the rows the line covers: 80 characters take one, 81 take two. An empty
        // line takes none.
        row += static_cast<int>((line.size() + screen_cols - 1) / screen_cols);
    }
}

void put_message_rows(const char* text) {
    fill_rows(prompt_row, prompt_row + 1, attr_prompt);
    put_message_lines(rows_of_pieces(words_of(text)));
}

void put_text_at(int col, int row, const char* text) {
    // con_puts moves the hardware cursor, so its place is kept here and put back afterwards.
    uint8_t cursor_col = ed.screen.hw_col, cursor_row = ed.screen.hw_row;
    set_cursor(static_cast<uint8_t>(col), static_cast<uint8_t>(row));
    con_puts(text);
    set_cursor(cursor_col, cursor_row);
}

void show_screen_now() {
    term_refresh();
}

void run_shell(const char* message) {
    term_run_shell(message);
}

// A console line end: the next row's start, scrolling the screen at the bottom.
static void con_newline() {
    ed.screen.hw_col = 0;
    if (ed.screen.hw_row < screen_rows - 1)
        ++ed.screen.hw_row;
    else
        scroll_up(1, attr_prompt);
}

void con_putc(uint8_t ch) {
    if (ch == '\n') {
        con_newline();
        return;
    }
    if (ch == '\r') {
        ed.screen.hw_col = 0;
        return;
    }
    *video_cell(ed.screen.hw_col, ed.screen.hw_row) = ch;
    // Recorded before the cursor advances, since a newline at the bottom right scrolls and must
    // carry this holder up with the text.
    give_row(ed.screen.hw_row, held_by_text);
    if (ed.screen.hw_col < screen_cols - 1)
        ++ed.screen.hw_col;
    else
        con_newline();
}

void con_puts(const char* text) {
    for (; *text != 0; ++text) con_putc(static_cast<uint8_t>(*text));
}
