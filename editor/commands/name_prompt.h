// A file's name asked for on the prompt line, as F5 and F8 ask for it.
#pragma once

#include "editor_state.h"

#include <string>

// A file's name asked for on the prompt line (F5, F8): as typed, in CP437, and in the
// locale's encoding for opening it, when it fits there.
struct AskedName {
    char typed[path_capacity];
    char name[path_capacity];
    bool fits;
};

// Opens a prompt with question and reads a name into asked; false, with the prompt
// closed, when the user cancels or types none, and with "Name too long: at most N
// characters" on row 22 when the name is longer than a path may be.
bool ask_file_name(const char* question, AskedName& asked);

// Closes the prompt with "Error opening File 'NAME'", the name as typed.
void refuse_file_name(const AskedName& asked);

// A message with a name in it, before + NAME + after, as one row shows it: a name too long
// for the row keeps its end behind "..." (and at least its last few characters, so that
// put_message_rows then takes two rows); the words and numbers around it are never cut.
std::string with_name_within_row(const std::string& before, const char* name,
                                 const std::string& after);

// "Name too long: at most N characters", for a name longer than a path may be.
std::string name_too_long_text();
