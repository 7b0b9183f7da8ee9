// The commands that step outside plain editing: go to a sector (F1), switch to
// another file (F5) and a command interpreter (F6).
#pragma once

void goto_offset_prompt(); // F1
void load_file_prompt();   // F5
void dos_shell();          // F6
