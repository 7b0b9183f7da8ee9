// The digests of a piece of a file as independent tools give them: Python's zlib.crc32,
// md5sum, sha1sum and sha256sum of the bytes cut out with tail and head. Knows nothing of
// the programs under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The digests of len bytes from first of the file at path, as lower-case hex, in the order
// crc32, md5, sha1, sha256; an empty text where a tool gave nothing.
std::vector<std::string> reference_digests(const std::string& path, uint64_t first, uint64_t len);
