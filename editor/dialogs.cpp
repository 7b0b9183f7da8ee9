#include "dialogs.h"

void goto_offset_prompt() {}
void load_file_prompt() {}
void dos_shell() {}
