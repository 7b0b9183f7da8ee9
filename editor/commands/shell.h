// F6: the terminal lent to a command interpreter, and the editor's screen painted
// again when it ends.
#pragma once

void dos_shell(); // F6
