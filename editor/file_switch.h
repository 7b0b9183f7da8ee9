// F5: another file put in place of the one being edited, after the save question for
// the window; when the new one cannot be opened, the old one goes on as it was.
#pragma once

#include "editor_state.h"

void load_file_prompt(); // F5

// A file's name asked for on the prompt line (F5, F8): as typed, in CP437, and in the
// locale's encoding for opening it, when it fits there.
struct AskedName {
    char typed[128];
    char name[path_capacity];
    bool fits;
};

// Opens a prompt with question and reads a name into asked; false, with the prompt
// closed, when the user cancels or types none.
bool ask_file_name(const char* question, AskedName& asked);

// Closes the prompt with "Error opening File 'NAME'", the name as typed.
void refuse_file_name(const AskedName& asked);
