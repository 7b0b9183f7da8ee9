// The one record of QUILLMOR's global state. Every part of the editor reads and
// writes its fields directly; there is exactly one instance, `ed`, for the whole run.
// All buffers have fixed sizes. Outside the record only the search's and the dump's
// read buffers live longer than one operation; they belong to those two alone.
#pragma once

#include "scan_limits.h"

#include <cstddef>
#include <cstdint>

constexpr int sector_size = 256;       // bytes in the window, one 16 x 16 grid
constexpr int screen_cols = 80;        // text screen width, in cells
constexpr int screen_rows = 25;        // text screen height, in cells
constexpr int video_bytes = 4000;      // 80 x 25 cells of character byte + attribute byte
constexpr int row_bytes = 160;         // one screen row in video memory: 80 cells of 2 bytes
constexpr size_t path_capacity = 4096; // longest path the system takes, NUL included
constexpr size_t name_capacity = 16;   // display name: 12 characters and NUL, with room to spare
constexpr size_t key_queue_capacity = 32;

constexpr uint16_t mono_segment = 0xB000; // video segment of a monochrome display
constexpr uint16_t colour_segment = 0xB800;

constexpr uint8_t attr_prompt = 0x07; // light grey on black: the prompt area
constexpr uint8_t attr_mono = 0x70;   // black on light grey: the editor on a monochrome display
constexpr uint8_t attr_colour = 0x1F; // bright white on blue: the editor on a colour display
// A byte typed over and not yet saved or declined: yellow on blue on a colour display,
// bold (high intensity) on a monochrome one.
constexpr uint8_t attr_changed_colour = 0x1E;
constexpr uint8_t attr_changed_mono = 0x78;
// The bytes a search has just found, until the next key: black on cyan on a colour
// display, normal video (out of the reverse) on a monochrome one.
constexpr uint8_t attr_found_colour = 0x30;
constexpr uint8_t attr_found_mono = 0x07;

// The bytes of the marked range: bright white on green on a colour display, bright on
// black on a monochrome one.
constexpr uint8_t attr_range_colour = 0x2F;
constexpr uint8_t attr_range_mono = 0x0F;

constexpr int prompt_area_rows = 3; // rows 22 to 24, below the editor's screen

constexpr size_t undo_capacity = 1024; // typed keys F7 can take back, the oldest dropped first

// One key typed into the window, as F7 takes it back.
struct TypedKey {
    uint8_t index;       // the byte of the window it changed
    uint8_t before;      // the byte's value before the key
    uint8_t was_changed; // its mark before the key
    uint8_t col, row;    // the cell the key was typed on
    char pane;           // the pane of that cell
};

struct EditorState {
    // The file.
    int cur_file;                     // open descriptor of the file being edited, -1 when none
    uint64_t stream_pos;              // the stream's position: where the next read or write goes
    char file_path[path_capacity];    // path as given on the command line or typed
    char display_name[name_capacity]; // base name, upper case, blank-padded to 12 characters
    char access_mark;                 // ' ' opened for update, '*' opened read-only
    uint64_t file_size;               // length in bytes, taken when the file was opened
    uint8_t read_only_told;           // 1 once a change to a read-only file was told unsavable
    uint64_t file_device, file_inode; // the file as opened: a range write checks it still is

    // The sector window.
    uint8_t sector_buf[sector_size]; // the bytes shown and edited; filler past sector_len is 0
    uint64_t sector_offset;          // file offset of sector_buf[0], a multiple of 256
    uint16_t sector_len;             // bytes the last load delivered, 0 to 256
    uint8_t sector_dirty;            // 1 when a byte was typed over since the last save question
    uint8_t sector_changed[sector_size]; // 1 for each byte typed over since then, shown marked
    uint8_t sector_read[sector_size];    // the window's bytes as the file held them when last
                                         // read: what another writer's change is told from
    TypedKey typed_keys[undo_capacity];  // the keys typed into the window, oldest first;
    uint16_t typed_count;                // how many: none once the window was saved or declined
    uint8_t sector_unread;               // 1 when the last load stopped at a read error: only the
                                         // first sector_len bytes are the file's, and the window
                                         // is never written back
    uint8_t past_end_told;               // 1 once a byte typed past the end of the file in this
                                         // window was told unwritten

    // The marked range: every byte from the mark to the cursor's, both included.
    uint8_t mark_set;     // 1 while a mark stands (F10 sets it; F10 again or Esc drops it)
    uint64_t mark_offset; // file offset of the byte the mark was set on
    uint64_t copy_len;    // bytes the last copy took (Alt-C), 0 before one; held by the paste
    uint64_t copy_from;   // file offset the first of them was copied from

    // Write-backs that failed, told on standard error when the editor ends.
    uint32_t lost_writes;          // how many failed since the start
    char lost_path[path_capacity]; // the file the first of them was meant for
    uint64_t lost_offset;          // the offset of that window
    char lost_reason[80];          // why it failed

    // Cursor, keys and control.
    char pane;                      // 'h' cursor in the hex pane, 'a' in the character pane
    uint8_t cursor_col, cursor_row; // the cursor cell as last read back with get_cursor; while
                                    // a prompt is open, the editing cell it goes back to
    uint16_t last_key;              // the last key code read by the loop or a dialog
    uint8_t quit_requested;         // the user confirmed quitting; ends the main loop
    uint8_t prompt_depth;           // prompts open, one inside another; 0 between keys

    // Search.
    uint8_t pattern[max_pattern_len]; // the bytes searched for
    uint16_t pattern_len;             // number of bytes in pattern, 0 until one is entered
    uint8_t pattern_fold;  // ASCII letters of pattern match either case (a reply after ~)
    uint8_t search_found;  // the last search found a match
    uint64_t found_offset; // file offset of the match shown marked, while found_len is not 0
    uint16_t found_len;    // bytes of it; the next key read by the loop sets 0

    // Compare.
    int compare_file;         // the file compared with (F8), open read-only; -1 when none
    uint8_t compare_buf[256]; // its bytes at the window's offset, read with the window
    uint16_t compare_len;     // how many of them it has: the rest lie past its end
    uint8_t compare_unread;   // they could not be read: no byte is shown as differing

    // Value inspector.
    uint8_t inspector_view;  // the view F4 stepped to last; 0 (off) at start
    char inspector_text[81]; // what the inspector row shows, as it was written last
    uint8_t code_mode; // the x86 mode the instruction view decodes in (CodeMode); Alt-D steps it
    uint8_t code_mode_chosen; // 1 once code_mode was chosen for the file open, from its first bytes
    uint64_t code_mode_device, code_mode_inode; // that file's device and inode

    // Checksums (Alt-H): the last run's digests, as rows 22 and 23 show them.
    char sums_hex[4][65];          // CRC-32, MD5, SHA-1 and SHA-256 as hex (range_digest.h)
    uint64_t sums_first, sums_len; // the range they are of
    uint8_t sums_page;             // the part shown: 0 the first three, 1 the SHA-256
    char sums_rows[2][81];         // rows 22 and 23 as they were written

    // Text screen layer.
    uint16_t video_segment;                // 0xB000 monochrome, 0xB800 colour; chosen once
    uint16_t text_attr;                    // attribute of put_char and bios_put_char (low byte)
    uint16_t video_pos;                    // byte offset of the next put_char, even, 0 to 3998
    uint8_t saved_screen[video_bytes];     // copy of the screen taken by save_screen
    uint8_t saved_col, saved_row;          // cursor cell taken by save_screen
    uint8_t row_holders[prompt_area_rows]; // who holds each row of the prompt area, from the
                                           // first: a RowHolder, as the last write there left it

    // The text screen itself: what a PC keeps in its video memory and its CRT
    // controller. The terminal backend shows exactly this.
    uint8_t video_mem[video_bytes];   // cell (c, r) at r * row_bytes + c * 2: character, attribute
    uint8_t hw_col, hw_row;           // the hardware cursor's cell
    uint8_t cursor_start, cursor_end; // the hardware cursor's shape, in scan lines

    // The keyboard buffer: BIOS words (scan code high, character low) not yet read.
    uint16_t key_queue[key_queue_capacity];
    uint8_t key_head;             // index of the oldest waiting key
    uint8_t key_count;            // number of waiting keys
    uint8_t pending_scan;         // scan code read_key hands out after an extended key's 0
    uint8_t scan_waiting;         // 1 while pending_scan is still to be read
    uint8_t key_pasted;           // 1 when the key read_key gave last came from a paste
    uint8_t click_col, click_row; // the cell of the last mouse click (scan_click), 0-based

    // Scratch.
    char input_buf[80]; // scratch text; never outlives the operation that wrote it
};

extern EditorState ed;

// Puts every field back to its initial value. The program starts this way; tests
// call it before each case.
void reset_editor_state();

// Rebuilds display_name from file_path: the base name after the last '/', letters
// a to z upper-cased, cut to 12 characters and padded with blanks to 12.
void make_display_name();
