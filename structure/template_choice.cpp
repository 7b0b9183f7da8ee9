// The automatic choice: each built-in's check reads the first sectors itself, so that
// it holds for the formats' own rules rather than for whatever the template would read.
#include "template_choice.h"

#include <cstring>

namespace {

constexpr size_t head_size = 1024; // the bytes the checks look at: two sectors

// The top byte is widened first, as shifting it as an int could run into the sign bit.
uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
bool power_of_two(uint32_t v) {
    // v & (v - 1) clears the lowest set bit, so nothing is left when there was one; zero is ruled
    // out first.
    return v != 0 && (v & (v - 1)) == 0;
}

bool has_boot_signature(const uint8_t* h, size_t n) {
    return n >= 512 && h[510] == 0x55 && h[511] == 0xAA;
}

bool is_mbr(const uint8_t* h, size_t n) {
    if (!has_boot_signature(h, n)) return false;
    uint64_t start[4], end[4];
    int used = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* e = h + 0x1BE + 16 * i;
        if (e[0] != 0x00 && e[0] != 0x80) return false;
        if (e[4] == 0) continue;
        // Held in 64 bits, so that lba + count cannot wrap and hide an overlap.
        const uint64_t lba = le32(e + 8), count = le32(e + 12);
        if (lba == 0 || count == 0) return false;
        // Ranges are half-open, so a partition may start at the sector where another ends: 100 to
        // 200 and 200 to 300 pass.
        for (int j = 0; j < used; ++j)
            if (lba < end[j] && start[j] < lba + count) return false;
        start[used] = lba;
        end[used] = lba + count;
        ++used;
    }
    return used > 0;
}

// Reads the partition table without a length check; the caller has passed is_mbr, which needs 512
// bytes.
bool has_protective_entry(const uint8_t* h) {
    for (int i = 0; i < 4; ++i)
        if (h[0x1BE + 16 * i + 4] == 0xEE) return true;
    return false;
}

bool is_fat(const uint8_t* h, size_t n) {
    if (!has_boot_signature(h, n)) return false;
    if (!(h[0] == 0xEB || h[0] == 0xE9)) return false;
    // Sector size at 11, sectors a cluster at 13, reserved sectors at 14, FATs at 16 and the media
    // byte at 21, as in the BIOS parameter block.
    const uint32_t sector = le16(h + 11), cluster = h[13];
    return sector >= 512 && sector <= 4096 && power_of_two(sector) && power_of_two(cluster) &&
           le16(h + 14) != 0 && h[16] != 0 && (h[21] == 0xF0 || h[21] >= 0xF8);
}

bool is_elf(const uint8_t* h, size_t n) {
    // The signature is in two literals because the E of ELF would otherwise be read as a digit of
    // the \x escape.
    return n >= 16 &&
           memcmp(h,
                  "\x7F"
                  "ELF",
                  4) == 0 &&
           (h[4] == 1 || h[4] == 2) && (h[5] == 1 || h[5] == 2);
}

bool is_png(const uint8_t* h, size_t n) {
    return n >= 8 && memcmp(h, "\x89PNG\r\n\x1A\n", 8) == 0;
}
bool is_zip(const uint8_t* h, size_t n) {
    return n >= 4 && memcmp(h, "PK\x03\x04", 4) == 0;
}
// The word at 8 is the header's size in 16-byte paragraphs; two are the least that hold its 28
// bytes.
bool is_mz(const uint8_t* h, size_t n) {
    return n >= 28 && h[0] == 'M' && h[1] == 'Z' && le16(h + 8) >= 2;
}

} // namespace

std::vector<TemplateSite> template_sites(const ByteSource& source, uint64_t offset) {
    // Near the end of the file n is below head_size, and the checks test n before they look at h.
    uint8_t h[head_size] = {};
    size_t n = 0;
    if (source.read && offset < source.length) {
        const uint64_t left = source.length - offset;
        n = source.read(offset, h, left < head_size ? static_cast<size_t>(left) : head_size);
    }
    std::vector<TemplateSite> out;
    // The first format that fits ends the choice; gpt is the one that comes as a second site,
    // beside its mbr. An mbr is tried before fat, as both need the same signature at 1FEh.
    if (is_mbr(h, n)) {
        out.push_back({"mbr", 0});
        if (has_protective_entry(h) && n >= 520 && memcmp(h + 512, "EFI PART", 8) == 0)
            out.push_back({"gpt", 512});
    } else if (is_fat(h, n)) {
        out.push_back({"fat", 0});
    } else if (is_elf(h, n)) {
        out.push_back({"elf", 0});
    } else if (is_png(h, n)) {
        out.push_back({"png", 0});
    } else if (is_zip(h, n)) {
        out.push_back({"zip", 0});
    } else if (is_mz(h, n)) {
        out.push_back({"mz", 0});
    }
    return out;
}

std::vector<TemplatePlace> choose_templates(const TemplateLibrary& lib, const ByteSource& source,
                                            uint64_t offset) {
    std::vector<TemplatePlace> out;
    // A site whose template lib does not have is passed over without a word.
    for (const TemplateSite& site : template_sites(source, offset))
        if (const Template* t = find_template(lib, site.id)) out.push_back({t, offset + site.base});
    return out;
}
