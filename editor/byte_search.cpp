#include "byte_search.h"

void find_prompt() {}
void run_search() {}
