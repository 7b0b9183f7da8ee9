// QUILLMOR's editor state: one record, `ed`, for the whole run, in named parts. Each
// part has one owner, the unit named in its comment: only the owner's code assigns its
// fields, and every other unit reads them or calls the owner's functions to change them
// (the exceptions are named with the part). A command's file says in its opening comment
// which parts it reads and which it changes.
//
// The editing position is the hardware cursor (screen.hw_col, screen.hw_row) with the
// pane it is in (cursor.pane): set only through set_cursor (screen/text_screen.cpp) and
// place_cursor (screen/pane_geometry.cpp); cursor.col and cursor.row are a reading of it.
//
// All the record's buffers have fixed sizes. What lives outside it, and where:
// - the session's writes for F7 to take back, which grow while the editor runs:
//   model/write_history.cpp;
// - the bytes of the last copy (copy.len of them): commands/paste.cpp;
// - the range written per block, and the quiet time before a long scan shows its
//   progress: `range_block` (model/range_write.h) and `search_quiet_ns`
//   (commands/scan_progress.h), constants the tests lower to reach those paths;
// - the templates known and the ones applied to the file, with what they decoded:
//   `fields` (state/field_state.h), whose owner is commands/field_view.cpp;
// - the terminal's own state: `term` (terminal/terminal_state.h), the backend's alone;
// - the marked range as one drawing of the panes took it: view/screen_draw.cpp;
// - the scans' read buffers (scan/) and the dump's (dump/), which belong to them alone.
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

constexpr size_t jump_capacity = 128; // places Alt-O can go back to, the oldest dropped first

constexpr size_t bookmark_letters = 26; // a to z
constexpr size_t bookmark_files = 16;   // files whose bookmarks are kept, the oldest dropped first

// One file's bookmarks, by the file's identity.
struct FileBookmarks {
    uint64_t device, inode;        // the file, as file.device and file.inode give it
    uint64_t at[bookmark_letters]; // the byte of the bookmark of letter 'a' + i
    uint32_t set;                  // bit i: that bookmark stands
};

// A place the cursor jumped from: its byte and its pane.
struct JumpPlace {
    uint64_t offset; // file offset of the cursor's byte
    char pane;       // 'h' or 'a'
};

struct EditorState {
    // The file being edited. Owner: model/edited_file.cpp (open, close, the read-only
    // notice), which has make_display_name make the shown name; the editor's start puts the
    // path given or typed into path before the open.
    struct OpenFile {
        int fd;                           // open descriptor of the file being edited, -1 when none
        char path[path_capacity];         // path as given on the command line or typed
        char display_name[name_capacity]; // base name, upper case, blank-padded to 12 characters
        char access_mark;                 // ' ' opened for update, '*' opened read-only
        uint64_t size;                    // length in bytes, taken when the file was opened
        uint8_t read_only_told;           // 1 once a change to a read-only file was told unsavable
        uint64_t device, inode;           // the file as opened: a range write checks it still is
    };

    // The sector window and the bytes typed into it and not yet saved. Owner:
    // model/sector_window.cpp: load, save, the save question, and the typing's
    // type_into_window and take_back_typed_key.
    struct Window {
        uint8_t bytes[sector_size]; // the bytes shown and edited; filler past len is 0
        uint64_t offset;            // file offset of bytes[0], a multiple of 256
        uint16_t len;               // bytes the last load delivered, 0 to 256
        uint64_t stream_pos;        // the file's stream position: where the next read or write goes
        uint8_t as_read[sector_size];  // the window's bytes as the file held them when last
                                       // read: what another writer's change is told from
        uint8_t unread;                // 1 when the last load stopped at a read error: only the
                                       // first len bytes are the file's, and the window is never
                                       // written back
        uint8_t dirty;                 // 1 when a byte was typed over since the last save question
        uint8_t changed[sector_size];  // 1 for each byte typed over since then, shown marked
        TypedKey typed[undo_capacity]; // the keys typed into the window, oldest first;
        uint16_t typed_count;          // how many: none once the window was saved or declined
        uint8_t past_end_told;         // 1 once a byte typed past the end of the file in this
                                       // window was told unwritten
    };

    // The mark: the marked range is every byte from it to the cursor's, both included.
    // Owner: model/range_write.cpp (set_mark, drop_mark, marked_range); F10 and Esc
    // (commands/mark.cpp) set and drop it, a range command that is done drops it, and so
    // does opening another file.
    struct Mark {
        uint8_t set;     // 1 while a mark stands (F10 sets it; F10 again or Esc drops it)
        uint64_t offset; // file offset of the byte the mark was set on
    };

    // The last copy (Alt-C). Owner: commands/paste.cpp, which also keeps its bytes.
    struct Copy {
        uint64_t len;  // bytes the last copy took, 0 before one; held by the paste
        uint64_t from; // file offset the first of them was copied from
    };

    // Write-backs that failed, told on standard error when the editor ends. Owner:
    // model/sector_window.cpp.
    struct LostWrites {
        uint32_t count;           // how many failed since the start
        char path[path_capacity]; // the file the first of them was meant for
        uint64_t offset;          // the offset of that window
        char reason[80];          // why it failed
    };

    // The pane of the editing cell, and that cell as last read back. Owner: the cursor's
    // module, screen/pane_geometry.cpp (place_cursor puts the pane) over
    // screen/text_screen.cpp (get_cursor reads the cell back).
    struct Cursor {
        char pane;        // 'h' cursor in the hex pane, 'a' in the character pane
        uint8_t col, row; // the cursor cell as last read back with get_cursor; while a prompt
                          // is open, the editing cell it goes back to
    };

    // The prompts open. Owner: screen/text_screen.cpp (begin_prompt, end_prompt, and
    // close_all_prompts, which the main loop calls between keys).
    struct Prompt {
        uint8_t depth; // prompts open, one inside another; 0 between keys
    };

    // The main loop's end. Owner: commands/quit.cpp; the main loop reads it.
    struct Loop {
        uint8_t quit; // the user confirmed quitting; ends the main loop
    };

    // The first word of a reply, as the command that asked reads it: scratch of the command
    // running (commands/find.cpp, commands/fill.cpp), which never outlives it.
    struct Reply {
        char word[80];
    };

    // The search. Owner: commands/find.cpp; the main loop has unmark_found_match end the
    // match's marking at the next key.
    struct Search {
        uint8_t pattern[max_pattern_len]; // the bytes searched for
        uint16_t len;                     // number of bytes in pattern, 0 until one is entered
        uint8_t fold;          // ASCII letters of pattern match either case (a reply after ~)
        uint8_t found;         // the last search found a match
        uint64_t found_offset; // file offset of the match shown marked, while found_len is not 0
        uint16_t found_len;    // bytes of it; the next key read by the loop sets 0
        bool stopped;          // the last scan of the file was stopped by Esc
        bool outcome_told;     // the last search ended in "Found." or "Not found."
        uint64_t round_key;    // after a "Not found.": the count of keys taken (keys.taken)
                               // at which F3 (Shift-F3: round_backward) goes round; 0 none
        bool round_backward;   //
    };

    // The file compared with (F8). Owner: model/compare_window.cpp.
    struct Compared {
        int fd;             // open read-only; -1 when none
        uint8_t bytes[256]; // its bytes at the window's offset, read with the window
        uint16_t len;       // how many of them it has: the rest lie past its end
        uint8_t unread;     // they could not be read: no byte is shown as differing
    };

    // The value inspector. Owner: commands/inspector.cpp.
    struct Inspector {
        uint8_t view;  // the view F4 stepped to last; 0 (off) at start
        char text[81]; // what the inspector row shows, as it was written last
        uint8_t
            code_mode; // the x86 mode the instruction view decodes in (CodeMode); Alt-D steps it
        uint8_t code_chosen; // 1 once code_mode was chosen for the file open, from its first bytes
        uint64_t code_device, code_inode; // that file's device and inode
    };

    // The last checksums (Alt-H), as rows 22 and 23 show them. Owner: commands/checksums.cpp.
    struct Sums {
        char hex[4][65];     // CRC-32, MD5, SHA-1 and SHA-256 as hex (digest/range_digest.h)
        uint64_t first, len; // the range they are of
        uint8_t page;        // the part shown: 0 the first three, 1 the SHA-256
        char rows[2][81];    // rows 22 and 23 as they were written
    };

    // The bookmarks (Alt-K, Alt-J) of the files edited in this run, oldest first.
    // Owner: commands/bookmarks.cpp.
    struct Bookmarks {
        FileBookmarks files[bookmark_files];
        uint8_t count; // files kept
    };

    // The way back: the places the jumps left from, oldest first, for Alt-O and Alt-I.
    // Owner: model/jump_history.cpp.
    struct Jumps {
        JumpPlace places[jump_capacity];
        uint16_t count; // places kept
        uint16_t at;    // the one Alt-O and Alt-I went to last; count when none (a new jump)
    };

    // The text screen's writer: the pen, the write position, the saved screen and the prompt
    // area's rows. Owner: screen/text_screen.cpp. The one exception: attr is the pen, which
    // a drawer (view/screen_draw.cpp, commands/inspector.cpp, commands/shell.cpp) sets
    // before it writes and puts back after.
    struct TextWriter {
        uint16_t segment;                  // 0xB000 monochrome, 0xB800 colour; chosen once
        uint16_t attr;                     // attribute of put_char and bios_put_char (low byte)
        uint16_t pos;                      // byte offset of the next put_char, even, 0 to 3998
        uint8_t saved_screen[video_bytes]; // copy of the screen taken by save_screen
        uint8_t saved_col, saved_row;      // cursor cell taken by save_screen
        uint8_t
            row_holders[prompt_area_rows]; // who holds each row of the prompt area, from the
                                           // first: a RowHolder, as the last write there left it
    };

    // The text screen itself: what a PC keeps in its video memory and its CRT controller.
    // Owner: screen/text_screen.cpp; other writers reach a cell through its video_cell.
    // The terminal backend shows exactly this.
    struct Screen {
        uint8_t
            video_mem[video_bytes]; // cell (c, r) at r * row_bytes + c * 2: character, attribute
        uint8_t hw_col, hw_row;     // the hardware cursor's cell: between keys, the editing cell
        uint8_t cursor_start, cursor_end; // the hardware cursor's shape, in scan lines
    };

    // The keyboard buffer: BIOS words (scan code high, character low) not yet read, and what
    // was read last. Owner: screen/key_input.cpp. The one exception: the terminal backend
    // (terminal/curses_keys.cpp), as a PC's mouse driver would, puts the cell of a click.
    struct Keys {
        uint16_t queue[key_queue_capacity];
        uint8_t head;                 // index of the oldest waiting key
        uint8_t count;                // number of waiting keys
        uint8_t pending_scan;         // scan code read_key hands out after an extended key's 0
        uint8_t scan_waiting;         // 1 while pending_scan is still to be read
        uint8_t pasted;               // 1 when the key read_key gave last came from a paste
        uint16_t last;                // the last key code read by the loop or a dialog
        uint8_t click_col, click_row; // the cell of the last mouse click (scan_click), 0-based
        uint64_t taken;               // keys taken from the buffer since the start, read or
                                      // dropped: whether a key came between two commands
    };

    OpenFile file;
    Window window;
    Mark mark;
    Copy copy;
    LostWrites lost;
    Cursor cursor;
    Prompt prompt;
    Loop loop;
    Reply reply;
    Search search;
    Compared compared;
    Inspector inspector;
    Sums sums;
    Bookmarks bookmarks;
    Jumps jumps;
    TextWriter text;
    Screen screen;
    Keys keys;
};

extern EditorState ed;

// Puts every field back to its initial value. The program starts this way; tests
// call it before each case.
void reset_editor_state();

// Rebuilds file.display_name from file.path: the base name after the last '/', letters
// a to z upper-cased, cut to 12 characters and padded with blanks to 12.
void make_display_name();
