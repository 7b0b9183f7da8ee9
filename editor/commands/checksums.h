// Alt-H: the checksums of the marked range, or of the whole file without a mark: CRC-32,
// MD5, SHA-1 and SHA-256 in one read of the bytes as the file holds them (the window's
// unsaved change is asked about first), with the long work's progress and its stop by Esc.
// Each digest is shown whole on rows 22 and 23, the first three, then on a further Alt-H
// the SHA-256, each with the range's offsets; all four go to the terminal's clipboard.
#pragma once

#include <cstdint>

void checksum_range(); // Alt-H

// Rows 22 and 23 for a page of the digests hex (0: CRC-32, MD5 and SHA-1; 1: SHA-256) of the
// len bytes from first, each row's text at most 80 characters, into rows.
void checksum_rows(const char hex[4][65], uint64_t first, uint64_t len, int page, char rows[2][81]);
