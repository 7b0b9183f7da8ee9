// A template read over a file's bytes: which field covers a byte, the first byte of the
// next and of the previous field, and every field in order. Decoding is lazy and kept:
// a structure is read only as far as a question needs, a repeat of records of one size
// finds its element by arithmetic, so a lookup costs the depth of the path, not the size
// of the file. Work and nesting are bounded, so no template can hang the caller or
// exhaust its stack; what went past a bound is reported as the structure's problem.
//
// Knows nothing of the screen or of edits: the bytes come from a ByteSource, and
// forget_bytes() drops what was decoded when they change.
#pragma once

#include "template_model.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where the bytes come from: the file as it is, or as it is being edited.
struct ByteSource {
    uint64_t length = 0; // the file's length in bytes
    // Reads up to n bytes at offset into to, returns how many it read (fewer at the end).
    std::function<size_t(uint64_t offset, uint8_t* to, size_t n)> read;
};

// One field as found in the bytes.
struct FieldEntry {
    uint64_t offset = 0; // its first byte in the file (a value's: its structure's)
    uint64_t size = 0;   // its bytes; 0 for a value computed from other fields
    std::string path;    // as "mbr.partitions[0].lba_start"
    std::string type;    // as "u4le", "str", "bytes", "value"
    std::string value;   // as the field view shows it
};

// How reading every field ended.
struct StructureEnd {
    bool whole = true;   // every field was read
    uint64_t offset = 0; // else where reading stopped
    std::string why;     // and why: the file ends there, a check failed, a bound was met
};

struct StructureNodes; // the decoded parts, private to the evaluator

// A template applied at a base offset of a byte source.
struct Structure {
    const Template* tmpl = nullptr;
    ByteSource source;
    uint64_t base = 0;                     // where the template's root starts
    std::string problem;                   // the last bound met by a question, or empty
    std::shared_ptr<StructureNodes> nodes; // what is decoded so far
};

inline constexpr int structure_depth_max = 64;           // nested structures
inline constexpr uint64_t repeat_read_max = 1000000;     // elements read one by one
inline constexpr uint64_t structure_work_max = 20000000; // steps one question may take

Structure make_structure(const Template& t, ByteSource source, uint64_t base);

// The field whose bytes hold offset; none for bytes of no field.
std::optional<FieldEntry> field_at(Structure& s, uint64_t offset);

// A place the template computes from a field: a positional instance whose pos reads it.
struct FieldTarget {
    std::string path;               // the instance, as "elf.program_headers"
    std::optional<uint64_t> offset; // its first byte in the file (which may lie past its end)
    std::string why;                // or, when its pos could not be computed, why
};

// When the field whose bytes hold offset is one that an instance's pos reads (by its
// name in its own structure, or through _root, _parent or a structure's name), that
// instance: the first such one of the structure that holds the field, else of the one
// around it, and so on up to the top, each structure's in the template's order. An
// instance whose if does not hold is passed over. None for bytes of no field, a
// repeated field, or a field no pos reads. Only the way to the field is read, and
// the positions' expressions.
std::optional<FieldTarget> position_from_field(Structure& s, uint64_t offset);

// The first byte of the first field that starts after offset.
std::optional<uint64_t> next_field_start(Structure& s, uint64_t offset);

// The first byte of the field before the one at offset (or before offset, when no field
// holds it).
std::optional<uint64_t> previous_field_start(Structure& s, uint64_t offset);

// Hands every field to each, in the template's order (seq, then instances, depth
// first), and tells how it ended; stops after max_fields. The work between two fields
// of bytes is bounded, so a listing never stalls, but it may be as long as the file.
StructureEnd list_fields(Structure& s, const std::function<void(const FieldEntry&)>& each,
                         uint64_t max_fields = UINT64_MAX);

// The bytes changed: what was decoded is read again when next asked.
void forget_bytes(Structure& s);
