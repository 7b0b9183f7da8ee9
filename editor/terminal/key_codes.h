// The PC keyboard's codes, as the terminal backend delivers them and everything above
// it reads them: a key is a BIOS word, scan code in the high byte and character code in
// the low byte. An extended key (a function or cursor key) has character code 0 and
// one of the scan codes below; any other key is its character code, scan code 0. This
// is the one place the codes are written.
#pragma once

#include <cstdint>

enum ScanCode : uint8_t {
    scan_f1 = 0x3B,
    scan_f2 = 0x3C,
    scan_f3 = 0x3D,
    scan_f4 = 0x3E,
    scan_f5 = 0x3F,
    scan_f6 = 0x40,
    scan_f7 = 0x41,
    scan_f8 = 0x42,
    scan_f9 = 0x43,
    scan_f10 = 0x44,
    scan_shift_f3 = 0x56, // the terminal's F15
    scan_shift_f9 = 0x5C, // the terminal's F21
    scan_home = 0x47,
    scan_up = 0x48,
    scan_pgup = 0x49,
    scan_left = 0x4B,
    scan_right = 0x4D,
    scan_end = 0x4F,
    scan_down = 0x50,
    scan_pgdn = 0x51,
    scan_ins = 0x52,
    scan_del = 0x53,
    // Not PC keys: the mouse's events, as the backend decodes them. A click's cell is in
    // ed.keys.click_col and ed.keys.click_row.
    scan_click = 0xFC,      // the left button pressed
    scan_wheel_up = 0xFD,   // the wheel turned away from the user
    scan_wheel_down = 0xFE, // and towards
    // Alt and a letter, as the PC's keyboard gives them: the range commands, the way back
    // through the jumps, the bookmarks, and the commands that read what the bytes mean.
    scan_alt_w = 0x11,
    scan_alt_d = 0x20,
    scan_alt_f = 0x21,
    scan_alt_g = 0x22,
    scan_alt_h = 0x23,
    scan_alt_c = 0x2E,
    scan_alt_v = 0x2F,
    scan_alt_o = 0x18,
    scan_alt_i = 0x17,
    scan_alt_j = 0x24,
    scan_alt_k = 0x25,
    scan_alt_x = 0x2D,
    // The templates: Alt-T applies one, Alt-N and Alt-M go to the next and previous field.
    scan_alt_t = 0x14,
    scan_alt_n = 0x31,
    scan_alt_m = 0x32,
    // Not a PC key: the scan byte of a character that arrived inside a paste. It is
    // typed text, but never the answer to a question.
    scan_pasted = 0xFF,
};

constexpr uint8_t key_backspace = 8;
constexpr uint8_t key_tab = 9;
constexpr uint8_t key_enter = 13;
constexpr uint8_t key_esc = 27;

// The BIOS word of an extended key.
constexpr uint16_t extended_key(ScanCode scan) {
    return static_cast<uint16_t>(scan << 8);
}
