// A loaded template: the structure a .ksy file describes, as the evaluator walks it. It
// holds no bytes; template_load.h makes it from the text, template_eval.h reads a file
// through it.
#pragma once

#include "template_expr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TypeDef;
struct EnumDef;
struct FieldCase;

enum class FieldKind : uint8_t {
    unsigned_int, // u1..u8
    signed_int,   // s1..s8
    float_num,    // f4, f8
    bytes,        // no type: raw bytes
    str,          // str: text of a size
    strz,         // strz: text ending at a zero byte (or at its size)
    user,         // a type of the template's own
};

enum class RepeatKind : uint8_t { none, expr, eos, until };

// Where a construct stands in its file, 1-based, for messages.
struct TextMark {
    int line = 0;
    int column = 0;
};

// One field of a seq, or one instance.
struct FieldDef {
    std::string id;
    FieldKind kind = FieldKind::bytes;
    int width = 0;                    // bytes of a number: 1, 2, 4 or 8
    bool big_endian = false;          // a number's byte order
    std::string type_name;            // as shown: "u4le", "str", "bytes", a type's name
    const TypeDef* user = nullptr;    // the type, for FieldKind::user
    std::shared_ptr<const Expr> size; // size: bytes of the field (of each element)
    bool size_eos = false;            // size-eos: to the end of the stream
    std::string encoding;             // a string's encoding, upper case
    std::vector<uint8_t> contents;    // contents: the bytes that must be there
    bool has_contents = false;
    RepeatKind repeat = RepeatKind::none;
    std::shared_ptr<const Expr> repeat_expr; // repeat-expr, or repeat-until's condition
    std::shared_ptr<const Expr> if_expr;     // if: the field is there only when it holds
    const EnumDef* enum_def = nullptr;       // enum: names for the number's values
    std::shared_ptr<const Expr> pos;         // an instance's position in its stream
    std::shared_ptr<const Expr> value;       // a value instance's expression
    bool size_varies = false;                // the size mentions _index or _, so elements differ
    bool runtime_order = false; // a number whose byte order meta/endian's switch-on chooses
    std::shared_ptr<const Expr> switch_on; // type: switch-on: the type is chosen by this
    std::vector<FieldCase> cases;          // ... among these
    TextMark mark;                         // where the field's id was written
};

// One case of a type's switch-on: the field as it is read when key matches.
struct FieldCase {
    std::shared_ptr<const Expr> key; // null for the default case, _
    FieldDef field;
};

struct EnumDef {
    std::string name;
    std::map<int64_t, std::string> names; // value to name
};

struct TypeDef {
    std::string name;
    const TypeDef* outer = nullptr;                        // the enclosing type, for names
    std::vector<FieldDef> seq;                             // fields in order
    std::vector<FieldDef> instances;                       // instances, in their order
    std::map<std::string, std::unique_ptr<TypeDef>> types; // types declared inside
    std::map<std::string, EnumDef> enums;                  // enums declared inside
    std::optional<uint64_t> fixed_size; // every value of the type takes this many bytes
};

struct Template {
    std::string id;    // meta/id: the name a template is chosen by
    std::string title; // meta/title, empty when absent
    std::string file;  // where it was loaded from, for messages
    // meta/endian as switch-on: the byte order chosen by an expression over the top
    // structure's fields (read when the first number that needs it is read).
    std::shared_ptr<const Expr> endian_on;
    std::vector<std::pair<std::shared_ptr<const Expr>, bool>> endian_cases; // key, big-endian
    TypeDef root; // the top-level type, named by id
};
