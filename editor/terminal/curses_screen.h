// The backend's drawing: ed.screen.video_mem and the hardware cursor shown on the terminal.
#pragma once

bool too_small();   // the terminal is smaller than the screen
void show_screen(); // the terminal brought up to date with the video memory and the cursor
