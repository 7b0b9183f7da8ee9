// The sector window: the 256 bytes of the file that are shown and edited, and the
// only way they change. The bytes typed over in a window are written back, at the offset
// it was read from, only when the user answers the save question with Enter; no other
// byte is written, and the bytes past the end of the file never, so a file never changes
// its length.
#pragma once

#include "editor_state.h"

#include <cstdint>

// Shown on row 22 when the file could not be read.
inline constexpr char read_error_message[] = "Error reading File.";

// Shown on row 22 after a save that found bytes of the window changed in the file since
// it was read: only the bytes typed over were written, the others are the file's.
inline constexpr char changed_on_disk_message[] =
    "File changed on disk since the Sector was read: only typed Bytes saved.";

// Shown on row 22 at the first byte typed past the end of the file in a window.
inline constexpr char past_end_message[] =
    "Past the end of the file: Bytes typed here are not written.";

// The one way to replace the window: the save question for the window as it stands
// (Enter writes it back where it was read from), then ed.window.offset set to offset (a
// multiple of 256) and the window read there; bytes past the end of the file read as 0.
// A read that fails keeps the bytes read before the failure, zeros after them, and
// marks the window unread (ed.window.unread), so that it is never written back. The
// cursor stays in its cell (a save question gives it back); a caller that wants it on
// another byte puts it there after its own prompt has closed.
void move_window(uint64_t offset);

// The save question. Asks only when the window was changed, the file is open for
// update and the window was read whole; always leaves the window unchanged-flagged.
// Enter writes only the bytes typed over; a change of the file's other bytes since the
// window was read is kept and told. A write that fails says so until a key is pressed,
// and is kept for the report at the end (ed.lost.count). A window that had changes,
// saved or dropped, is then read again from where it came, so that it never shows a
// change the file does not hold unless it is marked.
void save_sector_prompt();

// Whether the save question would ask: bytes typed over inside the file, which is open
// for update, in a window that was read whole.
bool window_has_savable_changes();

// A key typed over byte i of the window: key (its byte's value and mark before it, the
// cell it was typed on) is kept for F7, the oldest dropped once undo_capacity are kept,
// and the byte becomes value, marked as typed over.
void type_into_window(int i, uint8_t value, const TypedKey& key);

// F7 within the window: the last key typed over it taken back, its byte and mark as they
// were; false when none is left (the window was saved or declined since).
bool take_back_typed_key(TypedKey* key);

// True once per window, for the first byte typed past the end of the file (index i).
bool first_typed_past_end(int i);

void prev_sector(); // PgUp: the window 256 bytes before, unless this is the first
void next_sector(); // PgDn: the window 256 bytes after, unless this is a last one
