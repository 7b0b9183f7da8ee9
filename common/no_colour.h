// NO_COLOR, which asks every program for no colours when it is set and not empty: the
// editor then draws as on a monochrome display, and the dump writes no colours.
#pragma once

#include <cstdlib>

inline bool colours_refused() {
    const char* no_color = getenv("NO_COLOR");
    return no_color != nullptr && no_color[0] != 0;
}
