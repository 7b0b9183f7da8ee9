// Bytes as Base64 text (RFC 4648, with padding), as OpenSSL encodes them: the form a
// terminal's clipboard sequence carries its text in.
#pragma once

#include <cstddef>
#include <string>

// The empty text when libcrypto cannot be loaded.
std::string base64_text(const void* bytes, size_t n);
