// A recursive-descent parser for the template's expressions, one function per level of
// the grammar in template_expr.h, with the depth counted so no input can exhaust the
// stack.
#include "template_expr.h"

#include <cctype>

namespace {

// A chain such as 1 + 1 + 1 makes the tree one level deeper per operator without raising depth, so
// this count is what bounds recursion over the finished tree. Names and literals are built without
// make() and are not counted.
constexpr int expr_nodes_max = 1000; // operators in one expression

// Each level parses its operands with the next tighter level and leaves what it doesn't know for
// its caller. A failure does not unwind: the functions return whatever they hold, the loops stop
// on failed(), and parse_expr throws the tree away.
struct Parser {
    std::string_view s; // the whole text
    size_t at = 0;      // next character to read
    int depth = 0;      // nesting so far
    int nodes = 0;      // operators made so far, which bound the tree's depth too
    std::string error;  // the first refusal

    bool failed() const { return !error.empty(); }
    void fail(const std::string& why) {
        // Later refusals are mostly consequences of the first, so they are dropped. The column
        // counts bytes from the start of the expression, not of the template's line.
        if (error.empty()) error = why + " at column " + std::to_string(at + 1);
    }
    void blanks() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r'))
            ++at;
    }
    // Takes the operator word or sign when it comes next; a word must end there.
    bool take(std::string_view op) {
        // blanks() stops at the end of the text, which keeps at within the range substr accepts;
        // there it gives an empty view, which matches no operator.
        blanks();
        if (s.substr(at, op.size()) != op) return false;
        const bool word = std::isalpha(static_cast<unsigned char>(op[0]));
        const size_t after = at + op.size();
        // Keeps a name such as order from being read as the operator or followed by der.
        if (word && after < s.size() &&
            (std::isalnum(static_cast<unsigned char>(s[after])) || s[after] == '_'))
            return false;
        at = after;
        return true;
    }
    // Takes op unless what follows makes it a longer operator (as "<" before "<=").
    bool take_alone(std::string_view op, std::string_view not_before) {
        blanks();
        if (s.substr(at, op.size()) != op) return false;
        const size_t after = at + op.size();
        // With "&" and not_before "&", the text a && b is not taken as a bitwise and; it is left
        // over, and parse_expr refuses it at column 3.
        if (after < s.size() && not_before.find(s[after]) != std::string_view::npos) return false;
        at = after;
        return true;
    }

    Expr make(ExprOp op, std::vector<Expr> args) {
        if (++nodes > expr_nodes_max) fail("expression too long");
        Expr e;
        e.op = op;
        e.args = std::move(args);
        return e;
    }

    Expr expr() {
        // The early return leaves depth raised, which only makes later calls refuse sooner, and by
        // then the parse has failed for good.
        if (++depth > expr_depth_max) {
            fail("expression nested too deep");
            return {};
        }
        Expr cond = logic_or();
        if (!failed() && take("?")) {
            Expr yes = expr();
            if (!take(":")) fail("expected ':'");
            // Parsing the last branch with expr() groups choices to the right, so a ? b : c ? d :
            // e picks between d and e only when a and c are false. Each further choice also costs
            // one level of depth.
            Expr no = expr();
            cond = make(ExprOp::choose, {std::move(cond), std::move(yes), std::move(no)});
        }
        --depth;
        return cond;
    }
    Expr logic_or() {
        Expr left = logic_and();
        // The braces evaluate left to right, so left is handed over before the next operand is
        // parsed, and then takes the new node.
        while (!failed() && take("or"))
            left = make(ExprOp::logic_or, {std::move(left), logic_and()});
        return left;
    }
    Expr logic_and() {
        Expr left = logic_not();
        while (!failed() && take("and"))
            left = make(ExprOp::logic_and, {std::move(left), logic_not()});
        return left;
    }
    // This recurses without passing through expr(), so it counts depth itself. The operand reaches
    // down to compare(), so not a == b means not (a == b).
    Expr logic_not() {
        if (take("not")) {
            if (++depth > expr_depth_max) {
                fail("expression nested too deep");
                return {};
            }
            Expr e = make(ExprOp::logic_not, {logic_not()});
            --depth;
            return e;
        }
        return compare();
    }
    // Takes one comparison at most: in a < b < c the second sign is left over and refused.
    Expr compare() {
        Expr left = bits();
        if (failed()) return left;
        static const struct {
            std::string_view sign, not_before;
            ExprOp op;
        } signs[] = {{"==", "", ExprOp::eq}, {"!=", "", ExprOp::ne},  {"<=", "", ExprOp::le},
                     {">=", "", ExprOp::ge}, {"<", "<=", ExprOp::lt}, {">", ">=", ExprOp::gt}};
        // The two-character signs come first in the table, so a <= b is matched whole before "<"
        // is tried.
        for (const auto& c : signs)
            if (take_alone(c.sign, c.not_before)) return make(c.op, {std::move(left), bits()});
        return left;
    }
    // The three signs share one level and group left, unlike in C: 1 | 6 & 4 is (1 | 6) & 4, which
    // is 4, not 5. They bind tighter than comparisons, so flags & 1 == 1 tests the masked bit.
    Expr bits() {
        Expr left = shift();
        while (!failed()) {
            if (take_alone("&", "&"))
                left = make(ExprOp::bit_and, {std::move(left), shift()});
            else if (take_alone("|", "|"))
                left = make(ExprOp::bit_or, {std::move(left), shift()});
            else if (take("^"))
                left = make(ExprOp::bit_xor, {std::move(left), shift()});
            else
                break;
        }
        return left;
    }
    Expr shift() {
        Expr left = sum();
        while (!failed()) {
            if (take("<<"))
                left = make(ExprOp::shl, {std::move(left), sum()});
            else if (take(">>"))
                left = make(ExprOp::shr, {std::move(left), sum()});
            else
                break;
        }
        return left;
    }
    Expr sum() {
        Expr left = product();
        // Looping instead of recursing groups to the left: 10 - 4 - 3 becomes (10 - 4) - 3, which
        // is 3.
        while (!failed()) {
            if (take("+"))
                left = make(ExprOp::add, {std::move(left), product()});
            else if (take("-"))
                left = make(ExprOp::sub, {std::move(left), product()});
            else
                break;
        }
        return left;
    }
    Expr product() {
        Expr left = unary();
        while (!failed()) {
            if (take("*"))
                left = make(ExprOp::mul, {std::move(left), unary()});
            else if (take("/"))
                left = make(ExprOp::div, {std::move(left), unary()});
            else if (take("%"))
                left = make(ExprOp::mod, {std::move(left), unary()});
            else
                break;
        }
        return left;
    }
    Expr unary() {
        // A minus sign is never part of a number: -1 is a negate node over the number 1, and code
        // that wants a constant has to look for both shapes.
        ExprOp op;
        if (take("-"))
            op = ExprOp::negate;
        else if (take("~"))
            op = ExprOp::bit_not;
        else
            return postfix();
        if (++depth > expr_depth_max) {
            fail("expression nested too deep");
            return {};
        }
        Expr e = make(op, {unary()});
        --depth;
        return e;
    }
    Expr postfix() {
        Expr e = primary();
        int links = 0;
        while (!failed()) {
            // Every link wraps the tree once more, so links are bounded like nesting. The pass
            // that finds no further link counts too, so 63 links are the most that parse.
            if (++links > expr_depth_max) {
                fail("expression nested too deep");
                break;
            }
            if (take(".")) {
                blanks();
                Expr m = make(ExprOp::member, {std::move(e)});
                m.name = word();
                if (m.name.empty()) fail("expected a name after '.'");
                e = std::move(m);
            } else if (take("[")) {
                Expr i = expr();
                if (!take("]")) fail("expected ']'");
                e = make(ExprOp::index, {std::move(e), std::move(i)});
            } else {
                break;
            }
        }
        return e;
    }
    std::string word() {
        const size_t from = at;
        while (at < s.size() && (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '_'))
            ++at;
        return std::string(s.substr(from, at - from));
    }
    Expr primary() {
        blanks();
        Expr e;
        if (at >= s.size()) {
            fail("expression ends early");
            return e;
        }
        const char c = s[at];
        if (take("(")) {
            e = expr();
            if (!take(")")) fail("expected ')'");
            return e;
        }
        if (c == '"' || c == '\'') return text(c);
        if (std::isdigit(static_cast<unsigned char>(c))) return number();
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            e.op = ExprOp::name;
            e.name = word();
            // The tree has no boolean kind: true and false become the numbers 1 and 0, and the
            // name is cleared so they are not taken for fields.
            if (e.name == "true" || e.name == "false") {
                e.op = ExprOp::number;
                e.value = e.name == "true";
                e.name.clear();
            } else if (s.substr(at, 2) == "::") {
                // No blanks are skipped around "::", so the enum's name, the sign and the member
                // must be written together.
                at += 2;
                e.op = ExprOp::enum_ref;
                e.member = word();
                if (e.member.empty()) fail("expected an enum member after '::'");
            }
            return e;
        }
        fail(std::string("unexpected '") + c + "'");
        return e;
    }
    Expr text(char quote) {
        Expr e;
        e.op = ExprOp::text;
        ++at;
        while (at < s.size() && s[at] != quote) {
            char c = s[at++];
            // Only double quotes know escapes; between single quotes a backslash is an ordinary
            // character. An escaped character other than n, t or 0 stands for itself, which is how
            // a double quote gets into the string.
            if (c == '\\' && quote == '"' && at < s.size()) {
                const char n = s[at++];
                c = n == 'n' ? '\n' : n == 't' ? '\t' : n == '0' ? '\0' : n;
            }
            e.name += c;
        }
        if (at >= s.size())
            fail("string without its closing quote");
        else
            ++at;
        return e;
    }
    Expr number() {
        Expr e;
        int base = 10;
        if (s[at] == '0' && at + 1 < s.size()) {
            const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(s[at + 1])));
            // A leading zero alone does not mean octal: 010 is ten, and 0o10 is eight.
            base = b == 'x' ? 16 : b == 'o' ? 8 : b == 'b' ? 2 : 10;
            if (base != 10) at += 2;
        }
        uint64_t v = 0;
        int digits = 0;
        while (at < s.size()) {
            const unsigned char c = static_cast<unsigned char>(s[at]);
            if (c == '_') {
                ++at;
                continue;
            }
            // Letters count from 10 up and anything else gives 99, so one comparison with the base
            // ends the number in every base.
            int d = std::isdigit(c) ? c - '0' : std::isalpha(c) ? std::tolower(c) - 'a' + 10 : 99;
            if (d >= base) break;
            // Tested before multiplying, since the product would wrap unnoticed. With
            // 1844674407370955161 read so far, a next digit 5 gives exactly UINT64_MAX and passes,
            // while 6 is refused.
            if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
                fail("number too large");
                return e;
            }
            v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
            ++digits;
            ++at;
        }
        if (digits == 0) fail("number without digits");
        // Refuses what the loop stopped at when it touches the number, as in 12ab, 0b12 or 1.5,
        // instead of leaving a confusing remainder.
        if (at < s.size() && (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '.'))
            fail("not a number");
        // Literals may use all 64 bits, so those above INT64_MAX turn negative: 0xffffffffffffffff
        // is kept as -1.
        e.value = static_cast<int64_t>(v);
        return e;
    }
};

} // namespace

ExprParse parse_expr(std::string_view text) {
    Parser p;
    p.s = text;
    Expr e = p.expr();
    p.blanks();
    // The grammar stops at the first thing it can't use, so the whole text counts as an expression
    // only when nothing but blanks is left.
    if (!p.failed() && p.at < text.size()) p.fail("unexpected text");
    if (p.failed()) return {nullptr, p.error};
    return {std::make_shared<const Expr>(std::move(e)), {}};
}

// Looks at name nodes only: _index after a dot or inside a string does not count.
bool expr_mentions(const Expr& e, std::string_view n) {
    if (e.op == ExprOp::name && e.name == n) return true;
    for (const Expr& a : e.args)
        if (expr_mentions(a, n)) return true;
    return false;
}
