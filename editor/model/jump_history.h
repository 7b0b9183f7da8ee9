// The way back: every jump (a command that puts the cursor on a byte it names or finds,
// Home and End, a click) first notes where the cursor was, its byte and its pane; Alt-O
// goes back through those places and Alt-I forward again. Arrows, paging and typing are
// no jumps. The places belong to the file they were noted in, as the mark does. This
// module keeps the list; the going is the commands'.
#pragma once

#include "editor_state.h"

// Before a jump: remembers the cursor's place (the editing cell while a prompt is open).
// A jump made after going back drops the places ahead, as a new way is taken from there.
void note_jump();

// No places: another file is edited.
void forget_jumps();

// The place before the one the cursor is at, for Alt-O, into *to; false at the oldest
// place (or with none). Going back from a place not in the list notes it first, so that
// Alt-I comes back to it. Places equal to the cursor's are passed over.
bool place_back(JumpPlace* to);

// The place after the one Alt-O or Alt-I went to last, for Alt-I; false when there is none.
bool place_forward(JumpPlace* to);
