// The integer expressions of a template (sizes, counts, conditions, positions, values):
// parsed once when the template is loaded into a small tree, evaluated later against
// the decoded fields. Parsing knows nothing of fields or bytes; a name is only a name.
//
// The grammar, loosest first:
//   expr     = or [ "?" expr ":" expr ]
//   or       = and { "or" and }          and     = not { "and" not }
//   not      = "not" not | compare       compare = bits [ ("=="|"!="|"<"|"<="|">"|">=") bits ]
//   bits     = shift { ("&"|"|"|"^") shift }
//   shift    = sum { ("<<"|">>") sum }   sum     = product { ("+"|"-") product }
//   product  = unary { ("*"|"/"|"%") unary }
//   unary    = ("-"|"~") unary | postfix
//   postfix  = primary { "." name | "[" expr "]" }
//   primary  = number | string | "true" | "false" | name [ "::" name ] | "(" expr ")"
// Numbers are decimal, 0x hex, 0o octal or 0b binary, "_" allowed between digits;
// strings are in double or single quotes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class ExprOp : uint8_t {
    number,   // value
    text,     // a string literal: name
    name,     // a field, instance or _parent/_root/_index/_io/_: name
    enum_ref, // enum_name::member: name and member
    member,   // args[0].name
    index,    // args[0][args[1]]
    negate,
    bit_not,
    logic_not,
    add,
    sub,
    mul,
    div,
    mod,
    shl,
    shr,
    bit_and,
    bit_or,
    bit_xor,
    eq,
    ne,
    lt,
    le,
    gt,
    ge,
    logic_and,
    logic_or,
    choose, // args[0] ? args[1] : args[2]
};

struct Expr {
    ExprOp op = ExprOp::number;
    int64_t value = 0;      // the number's value
    std::string name;       // the name, the member's name, the string's bytes, the enum's name
    std::string member;     // the enum's member
    std::vector<Expr> args; // operands, in order
};

// The deepest nesting of parentheses and operators a template's expression may have.
inline constexpr int expr_depth_max = 64;

struct ExprParse {
    std::shared_ptr<const Expr> expr; // null when the text is refused
    std::string error;                // why it was refused
};

// Parses one expression; refuses anything outside the grammar with a short reason.
ExprParse parse_expr(std::string_view text);

// True when the expression names n anywhere (as _index or _ do).
bool expr_mentions(const Expr& e, std::string_view n);
