// The way back through the jumps: Alt-O to the place the last jump left from, and on to
// the ones before; Alt-I forward again. The cursor goes to the place's byte in its pane,
// the save question first when the window changes. At the oldest place Alt-O does
// nothing, and so does Alt-I at the newest.
#pragma once

void jump_back();    // Alt-O
void jump_forward(); // Alt-I
