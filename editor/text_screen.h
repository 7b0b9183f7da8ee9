// The text screen layer: an 80 x 25 screen of cells (character byte, attribute
// byte) held in ed.video_mem, the hardware cursor, and the console output that
// prompt texts go through. It knows nothing of files or sectors, and nothing of the
// terminal: the backend shows ed.video_mem as it stands whenever a key is awaited.
// Coordinates are (column, row), 0-based. Drawing never moves the cursor.
#pragma once

#include <cstdint>

void detect_video(); // monochrome or colour, asked of the terminal once
void clear_screen(); // every cell blank in text_attr
void fill_rows(int first, int last, uint8_t attr); // blank rows first..last in attr
void scroll_up(int lines, uint8_t attr);           // the whole screen up; 0 blanks it all

void get_cursor(); // the cursor cell into ed.cursor_col, ed.cursor_row
void set_cursor(uint8_t col, uint8_t row);
void set_cursor_shape(uint8_t start, uint8_t end);
void block_cursor(); // full cell, while keys are awaited in the panes
void line_cursor();  // underline, during prompts and at exit

void goto_cell(int col, int row); // the write position of put_char
void put_char(uint8_t ch);        // at the write position in text_attr; scrolls past (79, 24)
void put_string(const char* text);
void put_hex(uint32_t value, int8_t digits); // the lowest digits hex digits, upper case
void bios_put_char(uint8_t ch);              // at the cursor in text_attr; the cursor stays

void save_screen();
void restore_screen();

void begin_prompt(); // remember the editing cell, open rows 22 to 24
void end_prompt();   // blank rows 22 to 24, cursor back on the editing cell

// Console output: text written at the cursor into the cells' character bytes,
// attributes kept, the cursor advancing; "\n" starts the next row, which scrolls
// the screen at the bottom.
void con_putc(uint8_t ch);
void con_puts(const char* text);

// The two bytes of cell (col, row) in the screen memory: character, attribute.
uint8_t* video_cell(int col, int row);
