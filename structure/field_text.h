// A field's value as the field view and the dump show it: integers in decimal and hex
// ("2048 (800h)"), an enum's value as its number and its name, text in its encoding
// made safe (control bytes and what does not decode as \xNN), a GUID in its usual form,
// other bytes in hex. Pure functions: no file, no screen.
#pragma once

#include "template_model.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes of a field the formatter looks at, at most; longer fields end in "...".
inline constexpr size_t field_text_bytes_max = 64;

// The number in the width bytes at b (1 to 8), in the byte order big tells; sign-extended
// when is_signed, else its bits as they are (a float's, say).
int64_t number_from_bytes(const uint8_t* b, int width, bool big, bool is_signed);

// An integer as "2048 (800h)"; a negative one's hex is its bytes' (width bytes).
std::string integer_text(int64_t value, bool is_signed, int width);

// The value of field f from its first bytes (n of them; whole is the field's size), a
// number read in the byte order big_endian tells (the one chosen at run time, say).
std::string field_value_text(const FieldDef& f, bool big_endian, const uint8_t* bytes, size_t n,
                             uint64_t whole);

// ... a number read in f's own byte order.
inline std::string field_value_text(const FieldDef& f, const uint8_t* bytes, size_t n,
                                    uint64_t whole) {
    return field_value_text(f, f.big_endian, bytes, n, whole);
}

// Text of an encoding, made safe: printable characters as UTF-8, '"' and '\' escaped,
// the rest as \xNN (a byte) or \uNNNN (a UTF-16 unit).
std::string safe_text(const uint8_t* bytes, size_t n, const std::string& encoding);

// 16 bytes as a GUID: the first three groups little-endian, as GPT and Windows store it.
std::string guid_text(const uint8_t* bytes);

// True for the fields shown as a GUID: 16 bytes whose id is guid or ends in _guid or
// _uuid.
bool is_guid_field(const FieldDef& f, uint64_t size);
