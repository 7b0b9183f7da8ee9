// State: reads jumps, window, cursor; changes jumps (place_back, place_forward), window
// (move_window), cursor (place_cursor).

#include "way_back.h"

#include "cursor_moves.h"
#include "jump_history.h"

void jump_back() {
    JumpPlace to;
    if (place_back(&to)) go_to_place(to.offset, to.pane);
}

void jump_forward() {
    JumpPlace to;
    if (place_forward(&to)) go_to_place(to.offset, to.pane);
}
