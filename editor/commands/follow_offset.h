// Alt-G: the number under the cursor read as a file offset, and the cursor to that byte.
// The number is read in the width and byte order of the number view on show (u16, u32
// or u64, LE or BE), as a u32 LE with the inspector off or on another view. The window
// moves, with its save question, only when the byte lies in another one; an offset past
// the end is refused with the offset named, and nothing moves. In the field view, a field
// that an instance's pos reads (elf's phoff, gpt's entries_lba) is followed to where the
// template puts that instance, its first byte, not to the number itself; any other field
// is read as a u32 LE as above.
#pragma once

#include <cstdint>

void follow_offset(); // Alt-G

// The jump Alt-G makes: the cursor's place noted for the way back (Alt-O), then the cursor
// onto the byte at offset (below the file's size) in its pane, the window moved (after its
// save question) only when the byte lies in another one.
void jump_to_byte(uint64_t offset);
