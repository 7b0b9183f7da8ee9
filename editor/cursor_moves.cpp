#include "cursor_moves.h"

void cursor_up() {}
void cursor_down() {}
void hex_left() {}
void hex_right() {}
void ascii_left() {}
void ascii_right() {}
void toggle_pane() {}
