#include "base64_text.h"

#include <openssl/evp.h>

std::string base64_text(const void* bytes, size_t n) {
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                              static_cast<const unsigned char*>(bytes), static_cast<int>(n));
    out.resize(len > 0 ? static_cast<size_t>(len) : 0);
    return out;
}
