// Forward search for a list of byte values or a word of text (F2), and its repeat (F3).
#pragma once

void find_prompt(); // F2
void run_search();  // F3
