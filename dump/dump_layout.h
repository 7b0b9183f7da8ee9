// The dump's fixed texts, written by the dump and read back by patch mode, so that the
// two always agree: the pieces of the header line around the file's name and size, the
// line above each block's rows, and the line that stands for a block of zeros (-a).
#pragma once

#include <string_view>

inline constexpr std::string_view dump_file_lead = "File: ";
inline constexpr std::string_view dump_size_lead = "    Size: ";
inline constexpr std::string_view dump_size_end = "h Bytes";
inline constexpr std::string_view dump_column_line =
    "OFFSET  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  0123456789ABCDEF";
inline constexpr std::string_view dump_zero_block_line = "*";
