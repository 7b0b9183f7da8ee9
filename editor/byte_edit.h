// Overwriting bytes: a typed hex digit or character replaces the one under the
// cursor, on the screen and in the window. Nothing is inserted or deleted.
#pragma once

#include <cstdint>

void edit_key(uint8_t code); // any key code 1..255 that is not a command
