// Bookmarks: Alt-K and a letter a to z puts one on the cursor's byte, Alt-J and the letter
// goes back to it, Alt-J and ? lists them. They belong to the file (its device and inode),
// not to the window or the name: a switch to another file and back keeps them while the
// editor runs, for the last 16 files given one.
#pragma once

void set_bookmark_prompt();  // Alt-K
void jump_bookmark_prompt(); // Alt-J

// The jump of Alt-J: the window that holds bookmark letter's byte (the save question first
// when that is another window), the cursor on the byte. False, with the reason on row 22,
// when the file has no such bookmark or it lies past the file's end now. The jump is
// noted for the way back. A prompt may be open; it is closed.
bool go_to_bookmark(char letter);
