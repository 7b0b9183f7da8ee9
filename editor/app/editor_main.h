// The interactive editor as the program's entry starts it: the one way into the editor
// from the command line. Everything else QUILLMOR does (the dump, patch mode, --help) is
// started by the entry itself.
#pragma once

#include <string>
#include <vector>

// What the command line asks of the editor.
struct EditorStart {
    const char* path;    // the file to edit, as named; null to ask for it below usage
    const char* compare; // --compare OTHER: the file to compare with, else null
    const char* usage;   // the text shown above the file prompt when the file is asked for
    std::vector<std::string> templates; // --template FILE.ksy: the user's, besides the built-ins
};

// Opens the files start names (the compared one first), edits to the end and gives the
// terminal back; returns the exit status.
int editor_main(const EditorStart& start);
