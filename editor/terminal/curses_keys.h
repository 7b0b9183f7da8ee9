// The backend's keys: what the terminal sends, decoded into PC keyboard codes.
#pragma once

// Teaches the terminal library the sequences the editor reads beyond the terminal's
// description: what xterm and tmux send for the function and cursor keys, the marks
// around a paste, the mouse's reports. Called once the terminal is taken over.
void define_terminal_keys(const char* term_name);
