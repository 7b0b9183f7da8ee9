// The text screen layer: an 80 x 25 screen of cells (character byte, attribute
// byte) held in ed.screen.video_mem, the hardware cursor, the prompt area and the console
// output that prompt texts go through. It knows nothing of files or sectors. Of the
// terminal it knows only what a PC's display adapter would tell: whether it is
// monochrome; the backend shows ed.screen.video_mem as it stands whenever a key is awaited,
// or at once for long work, and is lent to a command interpreter through here.
// Coordinates are (column, row), 0-based. Drawing never moves the cursor.
#pragma once

#include "hex_digits.h"

#include <cstdint>
#include <string>
#include <vector>

void detect_video(); // monochrome or colour, asked of the terminal once
void clear_screen(); // every cell blank in text_attr
// The editor's blank screen: text_attr set to the editor's colours for the display
// (attr_mono or attr_colour), every cell blank in them, the prompt area in attr_prompt.
void clear_to_editor_colours();
void fill_rows(int first, int last, uint8_t attr); // blank rows first..last in attr
void scroll_up(int lines, uint8_t attr);           // the whole screen up; 0 blanks it all

void get_cursor(); // the cursor cell into ed.cursor.col, ed.cursor.row
void set_cursor(uint8_t col, uint8_t row);
void set_cursor_shape(uint8_t start, uint8_t end);
void block_cursor();    // full cell, while keys are awaited in the panes
void line_cursor();     // underline, during prompts and at exit
bool cursor_is_block(); // the shape block_cursor gave, not the underline

void goto_cell(int col, int row); // the write position of put_char
void put_char(uint8_t ch);        // at the write position in text_attr; scrolls past (79, 24)
void put_string(const char* text);
void put_hex(uint32_t value, int8_t digits); // the lowest digits hex digits, upper case
void bios_put_char(uint8_t ch);              // at the cursor in text_attr; the cursor stays

void save_screen();
void restore_screen();

// The prompt area: rows 22 to 24, in attr_prompt, below the editor's screen. Every
// question, reply and message of a dialog is written there at the cursor.
constexpr int prompt_row = 22;      // the first row: questions and messages start here
constexpr int prompt_last_row = 24; // the last row of the area and of the screen

void clear_prompt_area(); // rows 22 to 24 blank in attr_prompt

// Who holds a row of the prompt area: nobody (it is blank), the value inspector, or the
// text of a question or a message, which keeps it until the row is blanked. Every write
// into the area says so here, so that nothing reads the cells to find out.
enum RowHolder : uint8_t { held_by_nobody, held_by_inspector, held_by_text };
RowHolder row_holder(int row);
void give_row(int row, RowHolder holder); // the row's text, just written, is holder's

// A prompt opens with begin_prompt and closes with end_prompt or leave_prompt. The
// first prompt of a command remembers the editing cell (the cursor's pane cell, in
// ed.cursor.col and ed.cursor.row); a question that opens inside it (a save question
// in a dialog) keeps that cell, and each close puts the block cursor back on it.
void begin_prompt();      // remember the editing cell, blank the area, line cursor at its start
void restart_prompt();    // blank the open area again, line cursor at its start: the next text
void end_prompt();        // blank the area, cursor back on the editing cell
void leave_prompt();      // the same, but the area's text (a message) stays
void close_all_prompts(); // none open any more, between two keys of the main loop

// text on row 22 in place of what stood there; the cursor stays where it is.
void put_message(const char* text);
// text as a message that may be longer than a row: on row 22, and what does not fit there
// on row 23, broken at the last blank that fits, so that none of it is cut off.
void put_message_rows(const char* text);
// pieces as the rows of the prompt area take them, a blank between two: a row takes the
// pieces that fit whole, the next row the rest (a piece longer than a row is one row of
// its own, which continues on the next when written).
std::vector<std::string> rows_of_pieces(const std::vector<std::string>& pieces);
// text's words (split at its blanks), for rows_of_pieces.
std::vector<std::string> words_of(const std::string& text);
// lines written from row 22 down, one a row.
void put_message_lines(const std::vector<std::string>& lines);
// text written from (col, row) of the prompt area over what stands there; the cursor stays.
void put_text_at(int col, int row, const char* text);

// Has the backend show the screen now, for work that waits for no key.
void show_screen_now();

// Lends the terminal to an interactive command interpreter, with message above it,
// until the interpreter ends. The screen is left to the caller to paint again.
void run_shell(const char* message);

// Console output: text written at the cursor into the cells' character bytes,
// attributes kept, the cursor advancing; "\n" starts the next row, which scrolls
// the screen at the bottom.
void con_putc(uint8_t ch);
void con_puts(const char* text);

// The two bytes of cell (col, row) in the screen memory: character, attribute.
uint8_t* video_cell(int col, int row);
