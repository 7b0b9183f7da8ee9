// The editor's first screen of a file of 0x400 bytes named data.bin whose byte at
// offset i is i mod 256, rows 0 to 21, each cell as its glyph in UTF-8.
#pragma once

// Holds the expected text of a screen, one string per row, for comparison with rows read back as
// glyphs. Rows 2 to 17 show the first 256 bytes, 16 to a row, so row 3 starts at offset 000010
// with byte 10. Each row is 80 cells but more bytes than that, since box and symbol glyphs take
// several bytes in UTF-8; compare whole strings or count glyphs, not bytes. Bytes 00 and 20 both
// appear as a space, while FF is a no-break space. Row 17 is two adjacent literals that join into
// one element, so a comma between them would break the count of 22.
inline const char* const counting_file_screen[22] = {
    "↓  OFFSET    00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F   0123456789ABCDEF ",
    "▒          ╔═════════════════════════════════════════════════╗╔════════════════╗",
    "▒  000000  ║ 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ║║ ☺☻♥♦♣♠•◘○◙♂♀♪♫☼║",
    "▒  000010  ║ 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ║║►◄↕‼¶§▬↨↑↓→←∟↔▲▼║",
    "▒  000020  ║ 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F ║║ !\"#$%&'()*+,-./║",
    "▒  000030  ║ 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F ║║0123456789:;<=>?║",
    "▒  000040  ║ 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F ║║@ABCDEFGHIJKLMNO║",
    "▒  000050  ║ 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F ║║PQRSTUVWXYZ[\\]^_║",
    "▒  000060  ║ 60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F ║║`abcdefghijklmno║",
    "▒  000070  ║ 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F ║║pqrstuvwxyz{|}~⌂║",
    "▒  000080  ║ 80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F ║║ÇüéâäàåçêëèïîìÄÅ║",
    "▒  000090  ║ 90 91 92 93 94 95 96 97 98 99 9A 9B 9C 9D 9E 9F ║║ÉæÆôöòûùÿÖÜ¢£¥₧ƒ║",
    "▒  0000A0  ║ A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF ║║áíóúñÑªº¿⌐¬½¼¡«»║",
    "▒  0000B0  ║ B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD BE BF ║║░▒▓│┤╡╢╖╕╣║╗╝╜╛┐║",
    "▒  0000C0  ║ C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF ║║└┴┬├─┼╞╟╚╔╩╦╠═╬╧║",
    "▒  0000D0  ║ D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA DB DC DD DE DF ║║╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀║",
    "▒  0000E0  ║ E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF ║║αßΓπΣσµτΦΘΩδ∞φε∩║",
    "▒  0000F0  ║ F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF "
    "║║≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0║", // 0xFF: no-break space
    "▒          ╠═════════════════════════════════════════════════╣╠════════════════╣",
    "▒   Size:  ║ F1-Offset  F2-Find  F3-Repeat-Find   PgUp  PgDn ║║     File:      ║",
    "▒  000400  ║ F5-Load  F6-DOS-Shell   TAB-Hex/ASCII  ESC-Quit ║║  DATA.BIN      ║",
    "▒          ╚═════════════════════════════════════════════════╝╚════════════════╝",
};
