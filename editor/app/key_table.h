// The one table from a key to its command.
#pragma once

#include <cstdint>

void dispatch_key(uint8_t code); // one key's action; an extended key's scan code is read here
