// Overwriting bytes: a typed hex digit or character replaces the one under the
// cursor, on the screen and in the window. Nothing is inserted or deleted. The keys
// typed into the window can be taken back one by one until it is saved or declined, and
// then the writes made to the file, one a step.
#pragma once

#include <cstdint>

void edit_key(uint8_t code); // any key code 1..255 that is not a command
// F7: the last typed key of the window taken back; with none left, the session's last
// write to the file (a saved window, a fill, a paste), after its question.
void undo_typed_key();
