// The value inspector on screen: F4 steps it through its views and off again, and
// between keys its row shows the bytes at the cursor as numbers. It is off at start.
// The row is the prompt area's second, which an 80 x 24 terminal still shows; a
// question or a message that needs the row has it, and the inspector comes back there
// once the row is free again. It reads the window as edited, and the file only for
// the bytes a value needs past the window's end.
#pragma once

#include "text_screen.h"
#include "value_text.h"

constexpr int inspector_row = prompt_row + 1;

// The field view, which F4 shows after the number views.
constexpr uint8_t inspector_field_view = inspector_view_count;

void step_inspector(); // F4: the next view, or off after the last
void show_inspector(); // the row for the cursor's byte, unless something else stands there
