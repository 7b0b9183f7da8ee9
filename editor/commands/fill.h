// Alt-F: the marked range filled with a typed list of byte values, repeated over it.
#pragma once

void fill_prompt();
