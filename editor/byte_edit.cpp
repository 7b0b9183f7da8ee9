/*
 * Accepts any key code and does nothing: window, screen and cursor stay unchanged.
 */
#include "byte_edit.h"

void edit_key(uint8_t) {}
