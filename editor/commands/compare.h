// The compare with another file: F8 names it (or --compare on the command line), the
// window's bytes that differ from it at the same offset are shown in an attribute of their
// own in both panes, and F9 and Shift-F9 go to the next and the previous difference. The
// other file is opened for reading only and kept open; its bytes are read again with
// every window.
#pragma once

#include <cstdint>

void compare_prompt();  // F8: asks for the other file's name and compares with it
void next_difference(); // F9: to the first byte of the next stretch of differing bytes
void prev_difference(); // Shift-F9: to the first byte of the stretch before the cursor
