// What terminals send for the keys the editor reads, every form of each key in one row:
// xterm in both cursor modes, tmux and screen, rxvt, PuTTY, the Linux console and the
// vt220. The backend teaches the terminal library each form that a terminal's description
// lacks, so that the key arrives whichever TERM names the terminal (tmux sends its own
// forms whatever TERM says inside it); a description that binds a form to some other key
// keeps that key. The keys' test sends every form of every row under each terminal type
// it knows, so that a key or form added here is tried on each of them.
#pragma once

#include "key_codes.h"

#include <cstdint>

struct KeySequences {
    uint16_t word;        // the PC key
    const char* name;     // as the manual page names it
    const char* forms[6]; // what terminals send for it; nullptr after the last
};

inline constexpr KeySequences key_sequences[] = {
    {extended_key(scan_f1), "F1", {"\033OP", "\033[11~", "\033[[A"}},
    {extended_key(scan_f2), "F2", {"\033OQ", "\033[12~", "\033[[B"}},
    {extended_key(scan_f3), "F3", {"\033OR", "\033[13~", "\033[[C"}},
    {extended_key(scan_f4), "F4", {"\033OS", "\033[14~", "\033[[D"}},
    {extended_key(scan_f5), "F5", {"\033[15~", "\033[[E"}},
    {extended_key(scan_f6), "F6", {"\033[17~"}},
    {extended_key(scan_f7), "F7", {"\033[18~"}},
    {extended_key(scan_f8), "F8", {"\033[19~"}},
    {extended_key(scan_f9), "F9", {"\033[20~"}},
    {extended_key(scan_f10), "F10", {"\033[21~"}},
    {extended_key(scan_shift_f3), "Shift-F3", {"\033[1;2R", "\033O2R"}},
    {extended_key(scan_shift_f9), "Shift-F9", {"\033[20;2~"}},
    {extended_key(scan_up), "Up", {"\033[A", "\033OA"}},
    {extended_key(scan_down), "Down", {"\033[B", "\033OB"}},
    {extended_key(scan_right), "Right", {"\033[C", "\033OC"}},
    {extended_key(scan_left), "Left", {"\033[D", "\033OD"}},
    {extended_key(scan_pgup), "PgUp", {"\033[5~"}},
    {extended_key(scan_pgdn), "PgDn", {"\033[6~"}},
    {extended_key(scan_home), "Home", {"\033[1~", "\033[7~", "\033[H", "\033OH"}},
    {extended_key(scan_end), "End", {"\033[4~", "\033[8~", "\033[F", "\033OF"}},
    {extended_key(scan_ins), "Ins", {"\033[2~"}},
    {extended_key(scan_del), "Del", {"\033[3~"}},
};

// The Linux console sends Shift-F3 and Shift-F9 as its F13 and F19, which its description
// calls kf13 and kf19: there, and only there, they are the shifted keys.
inline constexpr KeySequences linux_console_sequences[] = {
    {extended_key(scan_shift_f3), "Shift-F3", {"\033[25~"}},
    {extended_key(scan_shift_f9), "Shift-F9", {"\033[33~"}},
};
