// The editor's spine: taking the screen over, the key loop, and giving the screen back.
#pragma once

#include <cstdint>

void start_editing();   // takes the screen over and loads the first window
void init_screen();     // saves the user's screen, clears it in the editor's colours
void main_loop();       // redraw, one key, one action, until quitting is confirmed
void end_editing();     // the last save question, the user's screen back, the file closed
void abandon_editing(); // the same without the question: the window's changes are dropped
