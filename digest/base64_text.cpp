// OpenSSL's libcrypto encodes; it is opened by its soname when first needed.

#include "base64_text.h"

#include "shared_library.h"

#include <openssl/evp.h>

namespace {

struct Encoder {
    decltype(&EVP_EncodeBlock) encode = nullptr;
    std::string why;
};

// The static is filled once, at the first call, even if several threads arrive together; a failed
// load is kept as well, so later calls don't try again.
const Encoder& encoder() {
    static const Encoder lib = [] {
        Encoder e;
        void* library = open_library(QUILLMOR_CRYPTO_SONAME, &e.why);
        find_function(library, QUILLMOR_CRYPTO_SONAME, "EVP_EncodeBlock", &e.encode, &e.why);
        return e;
    }();
    return lib;
}

} // namespace

std::string base64_text(const void* bytes, size_t n) {
    const Encoder& e = encoder();
    if (!e.why.empty()) return std::string();
    // Four characters for each three bytes begun, and the NUL EVP_EncodeBlock adds: 4 bytes take 4
    // * 2 + 1 = 9, and the resize to its returned 8 drops the NUL.
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    int len = e.encode(reinterpret_cast<unsigned char*>(out.data()),
                       static_cast<const unsigned char*>(bytes), static_cast<int>(n));
    out.resize(len > 0 ? static_cast<size_t>(len) : 0);
    return out;
}
