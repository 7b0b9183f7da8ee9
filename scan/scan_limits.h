// The longest pattern a scan takes, in bytes: as long as the editor's pattern buffer.
#pragma once

#include <cstddef>

constexpr size_t max_pattern_len = 80;
