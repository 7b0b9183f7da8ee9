// A file's name asked for on the prompt line, as F5 and F8 ask for it.
#pragma once

#include "editor_state.h"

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
