// The reader and the digesters. The caller's thread reads the range block by block into a
// ring of buffers; each digester (one thread for each kind, when there are several) takes
// every block in turn, and a buffer is filled again once every digester is past it. One
// kind alone is digested on the reading thread, between its reads.

#include "range_digest.h"

#include "file_io.h"
#include "shared_library.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <openssl/evp.h>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

constexpr size_t ring_slots = 4; // blocks the reader may run ahead of the slowest digester
constexpr size_t page_size = 4096;
constexpr size_t digest_piece_size = 128 << 10; // a read the reading thread digests itself

// The functions of OpenSSL's libcrypto used here, looked up once in the library opened by
// its soname when a digest other than CRC-32 is first asked for.
struct Crypto {
    decltype(&EVP_md5) md5 = nullptr;
    decltype(&EVP_sha1) sha1 = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_MD_CTX_new) ctx_new = nullptr;
    decltype(&EVP_MD_CTX_free) ctx_free = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
    std::string why; // empty when every function was found
};

const Crypto& crypto() {
    static const Crypto lib = [] {
        Crypto c;
        const char* so = QUILLMOR_CRYPTO_SONAME;
        void* library = open_library(so, &c.why);
        find_function(library, so, "EVP_md5", &c.md5, &c.why);
        find_function(library, so, "EVP_sha1", &c.sha1, &c.why);
        find_function(library, so, "EVP_sha256", &c.sha256, &c.why);
        find_function(library, so, "EVP_MD_CTX_new", &c.ctx_new, &c.why);
        find_function(library, so, "EVP_MD_CTX_free", &c.ctx_free, &c.why);
        find_function(library, so, "EVP_DigestInit_ex", &c.init, &c.why);
        find_function(library, so, "EVP_DigestUpdate", &c.update, &c.why);
        find_function(library, so, "EVP_DigestFinal_ex", &c.final, &c.why);
        return c;
    }();
    return lib;
}

// One kind's running digest.
struct Digester {
    uint8_t kind = digest_crc32;
    uLong crc = 0;
    EVP_MD_CTX* ctx = nullptr;
};

const EVP_MD* evp_of(uint8_t kind) {
    switch (kind) {
    case digest_md5: return crypto().md5();
    case digest_sha1: return crypto().sha1();
    default: return crypto().sha256();
    }
}

bool digester_begin(Digester& d, uint8_t kind) {
    d.kind = kind;
    if (kind == digest_crc32) {
        d.crc = crc32_z(0, Z_NULL, 0);
        return true;
    }
    if (!crypto().why.empty()) return false;
    d.ctx = crypto().ctx_new();
    return d.ctx != nullptr && crypto().init(d.ctx, evp_of(kind), nullptr) == 1;
}

void digester_update(Digester& d, const uint8_t* bytes, size_t n) {
    if (d.kind == digest_crc32)
        d.crc = crc32_z(d.crc, bytes, n);
    else
        crypto().update(d.ctx, bytes, n);
}

void digester_end(Digester& d, char* hex) {
    if (d.kind == digest_crc32) {
        snprintf(hex, digest_hex_cap, "%08lx", static_cast<unsigned long>(d.crc & 0xFFFFFFFFu));
        return;
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    crypto().final(d.ctx, md, &n);
    for (unsigned int i = 0; i < n && 2 * i + 2 < digest_hex_cap; ++i)
        snprintf(hex + 2 * i, 3, "%02x", md[i]);
}

} // namespace

struct DigestWork {
    int fd = -1;
    std::vector<Digester> digesters;
    // ring_slots blocks, or one when nothing runs alongside; page-aligned, for the system's
    // copy into a buffer that is not runs at half its speed.
    std::unique_ptr<uint8_t, decltype(&free)> ring{nullptr, &free};
    size_t slots = 1;
    size_t sizes[ring_slots] = {};  // the bytes each slot holds
    DataStretch stretch{0, 0};      // where the file's data lie, as last asked
    std::mutex lock;                // guards what follows
    std::condition_variable filled; // a block was handed on, or the run ends
    std::condition_variable freed;  // a digester is past a block
    uint64_t posted = 0;            // blocks handed on
    std::vector<uint64_t> taken;    // for each digester, the blocks it is past
    bool closing = false;           // no more blocks come: finish what was handed on
    bool dropped = false;           // stop at once, the digests unwanted
    std::vector<std::thread> threads;
    bool ended = false; // the digests were written out (or the run dropped)

    ~DigestWork();
    void digest_blocks(size_t i); // a digester's thread
    uint64_t slowest();           // the fewest blocks any digester is past
    void stop_threads(bool drop);
};

DigestWork::~DigestWork() {
    stop_threads(true);
    for (Digester& d : digesters)
        if (d.ctx != nullptr) crypto().ctx_free(d.ctx);
}

uint64_t DigestWork::slowest() {
    uint64_t least = posted;
    for (uint64_t t : taken) least = t < least ? t : least;
    return least;
}

void DigestWork::digest_blocks(size_t i) {
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        filled.wait(held, [&] { return dropped || closing || taken[i] < posted; });
        if (dropped || taken[i] == posted) return; // dropped, or closing with all taken
        size_t slot = taken[i] % slots;
        held.unlock();
        digester_update(digesters[i], ring.get() + slot * digest_block_size, sizes[slot]);
        held.lock();
        ++taken[i];
        freed.notify_all();
    }
}

void DigestWork::stop_threads(bool drop) {
    {
        std::lock_guard<std::mutex> held(lock);
        closing = true;
        dropped = dropped || drop;
    }
    filled.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
}

DigestRun::DigestRun() = default;
DigestRun::~DigestRun() = default;
DigestRun::DigestRun(DigestRun&&) noexcept = default;
DigestRun& DigestRun::operator=(DigestRun&&) noexcept = default;

const char* digests_missing(unsigned kinds) {
    if ((kinds & ~(1u << digest_crc32)) == 0) return nullptr; // zlib's CRC-32 alone
    const Crypto& c = crypto();
    return c.why.empty() ? nullptr : c.why.c_str();
}

const char* digest_name(uint8_t kind) {
    static const char* const names[digest_kind_count] = {"crc32", "md5", "sha1", "sha256"};
    return kind < digest_kind_count ? names[kind] : "";
}

uint8_t digest_by_name(const char* name) {
    for (uint8_t k = 0; k < digest_kind_count; ++k)
        if (strcmp(name, digest_name(k)) == 0) return k;
    return digest_kind_count;
}

std::string digest_lines(const Digests& d, unsigned kinds) {
    std::string lines;
    for (uint8_t k = 0; k < digest_kind_count; ++k)
        if (kinds & (1u << k)) lines += std::string(digest_name(k)) + " " + d.hex[k] + "\n";
    return lines;
}

DigestRun start_digests(int fd, uint64_t first, uint64_t len, unsigned kinds) {
    DigestRun run;
    run.first = first;
    run.len = len;
    run.work = std::make_unique<DigestWork>();
    DigestWork& w = *run.work;
    w.fd = fd;
    w.stretch = {first, first}; // asked on the first read
    for (uint8_t k = 0; k < digest_kind_count; ++k) {
        if ((kinds & (1u << k)) == 0) continue;
        w.digesters.emplace_back();
        if (!digester_begin(w.digesters.back(), k)) run.error = ENOMEM;
    }
    // Threads only where two or more digesters have more than one block to share.
    bool alongside = w.digesters.size() > 1 && len > digest_block_size;
    w.slots = alongside ? ring_slots : 1;
    w.ring.reset(static_cast<uint8_t*>(aligned_alloc(page_size, w.slots * digest_block_size)));
    if (!w.ring) run.error = ENOMEM;
    w.taken.assign(w.digesters.size(), 0);
    if (alongside && run.error == 0)
        for (size_t i = 0; i < w.digesters.size(); ++i)
            w.threads.emplace_back(&DigestWork::digest_blocks, &w, i);
    return run;
}

namespace {

// Fills buf with the n bytes at pos as the file holds them: holes as zeros, unread.
// Returns 0, or the errno of the read that failed (EIO where the file ended first).
int read_block(DigestWork& w, uint64_t pos, uint8_t* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        uint64_t at = pos + got;
        if (at >= w.stretch.end) w.stretch = data_from(w.fd, at);
        size_t left = n - got;
        if (at < w.stretch.start) { // a hole
            uint64_t zeros = w.stretch.start - at;
            size_t z = zeros < left ? static_cast<size_t>(zeros) : left;
            memset(buf + got, 0, z);
            got += z;
            continue;
        }
        uint64_t data = w.stretch.end - at;
        size_t d = data < left ? static_cast<size_t>(data) : left;
        int error = 0;
        size_t r = read_at(w.fd, at, buf + got, d, &error);
        if (r < d) return error != 0 ? error : EIO;
        got += d;
    }
    return 0;
}

} // namespace

bool digest_step(DigestRun& run) {
    if (run.error != 0 || run.done >= run.len || !run.work) return false;
    DigestWork& w = *run.work;
    uint64_t left = run.len - run.done;
    size_t n = left < digest_block_size ? static_cast<size_t>(left) : digest_block_size;
    size_t slot = 0;
    if (!w.threads.empty()) {
        std::unique_lock<std::mutex> held(w.lock);
        w.freed.wait(held, [&] { return w.posted - w.slowest() < w.slots; });
        slot = w.posted % w.slots;
    }
    uint8_t* buf = w.ring.get() + slot * digest_block_size;
    if (w.threads.empty()) {
        // Digested piece by piece, each while the read has left it in the processor's cache.
        for (size_t at = 0; at < n && run.error == 0; at += digest_piece_size) {
            size_t piece = n - at < digest_piece_size ? n - at : digest_piece_size;
            run.error = read_block(w, run.first + run.done + at, buf, piece);
            if (run.error == 0)
                for (Digester& d : w.digesters) digester_update(d, buf, piece);
        }
        if (run.error != 0) return false;
    } else {
        run.error = read_block(w, run.first + run.done, buf, n);
        if (run.error != 0) return false;
        {
            std::lock_guard<std::mutex> held(w.lock);
            w.sizes[slot] = n;
            ++w.posted;
        }
        w.filled.notify_all();
    }
    run.done += n;
    return run.done < run.len;
}

bool finish_digests(DigestRun& run, Digests* out) {
    if (!run.work) return false;
    DigestWork& w = *run.work;
    w.stop_threads(run.error != 0);
    if (run.error != 0 || run.done < run.len || w.ended) return false;
    w.ended = true;
    memset(out, 0, sizeof *out);
    for (Digester& d : w.digesters) digester_end(d, out->hex[d.kind]);
    return true;
}

bool digest_range(int fd, uint64_t first, uint64_t len, unsigned kinds, Digests* out, int* error,
                  uint64_t* done) {
    DigestRun run = start_digests(fd, first, len, kinds);
    while (digest_step(run)) {
    }
    bool ok = finish_digests(run, out);
    if (error != nullptr) *error = run.error;
    if (done != nullptr) *done = run.done;
    return ok;
}
