// The backend's signals: every signal that ends the program gives the terminal back
// first, a stop gives it back and a continue takes it again. The terminal's state is
// read from terminal_state.h; nothing here draws or reads keys.
#pragma once

#include <csignal>
#include <termios.h>

void catch_signals();           // every ending signal, the stop and the continue caught
void release_signals();         // and given back their default actions
void on_ending_signal(int sig); // the terminal given back, then the signal's own end

// Every signal whose default action ends the process, added to set.
void add_ending_signals(sigset_t* set);

// Sets the terminal's modes even while the editor is not the terminal's foreground (an
// interpreter took it): a background tcsetattr would stop the editor instead. With
// take_foreground, the editor's process group gets the terminal back first.
// Async-signal-safe.
void set_modes_anyway(const struct termios* modes, bool take_foreground);
