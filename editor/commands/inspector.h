// The value inspector on screen: F4 steps it through its views and off again, and
// between keys its row shows the bytes at the cursor as numbers, the field of the template
// that holds the byte, or the instruction that begins there. It is off at start.
// The row is the prompt area's second, which an 80 x 24 terminal still shows; a
// question or a message that needs the row has it, and the inspector comes back there
// once the row is free again. It reads the window as edited, and the file only for
// the bytes a value needs past the window's end.
#pragma once

#include "text_screen.h"
#include "value_text.h"

#include <cstddef>
#include <cstdint>

constexpr int inspector_row = prompt_row + 1;

void step_inspector(); // F4: the next view, or off after the last
void show_inspector(); // the row for the cursor's byte, unless something else stands there

// The x86 mode the instruction view decodes in: for each file opened, the mode its first
// bytes start in (starting_code_mode), until Alt-D steps it.
uint8_t code_mode();
void step_code_mode(); // Alt-D: the next mode, told on row 22 unless the view shows it
