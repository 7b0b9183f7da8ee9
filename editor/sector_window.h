// The sector window: the 256 bytes of the file that are shown and edited, and the
// only way they change. A changed window is written back, at the offset it was read
// from, only when the user answers the save question with Enter; the bytes past the
// end of the file are never written, so a file never changes its length.
#pragma once

#include <cstdint>

// Shown on row 22 when the file could not be read.
inline constexpr char read_error_message[] = "Error reading File.";

// Offers to save a changed window, then reads the window at offset (which the
// caller has put into ed.sector_offset); bytes past the end of the file read as 0.
// A read that fails keeps the bytes read before the failure, zeros after them, and
// marks the window unread (ed.sector_unread), so that it is never written back.
void load_sector(uint64_t offset);

// The save question. Asks only when the window was changed, the file is open for
// update and the window was read whole; always leaves the window unchanged-flagged. A
// write that fails says so until a key is pressed, and is kept for the report at the
// end (ed.lost_writes).
void save_sector_prompt();

void prev_sector(); // PgUp: the window 256 bytes before, unless this is the first
void next_sector(); // PgDn: the window 256 bytes after, unless this is a last one
