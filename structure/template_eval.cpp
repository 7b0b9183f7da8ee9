// The evaluator. A Node is one structure's value: its seq fields' places (Slots), read in
// order the first time anything asks, its instances' places read when named, and the
// structures inside it made when a question goes into them. A repeat whose elements all
// take the same bytes keeps only that size; one whose elements differ keeps their
// starts. Questions that go past a bound, or bytes that do not fit the template, stop
// with a Stop, which the node that was being read keeps as where and why it ended.
#include "template_eval.h"

#include "field_text.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

struct Node;

// Thrown wherever reading or evaluating cannot go on. An at of 0 means that the thrower knew no
// place; decode and instance then put in the position they were reading.
struct Stop {
    std::string why;
    uint64_t at = 0;
};

// Where one field (or each element of a repeated one) stands.
struct Slot {
    const FieldDef* def = nullptr;
    bool present = false;         // its condition held (and an instance was computed)
    uint64_t offset = 0;          // its first byte
    uint64_t end = 0;             // the byte after its last element
    uint64_t count = 0;           // elements held
    // Three layouts are told apart by stride and starts: a stride above 0 for elements alike, both
    // empty for elements of no bytes, and starts filled, with stride 0, when each was measured.
    // start_of, size_of and element_at depend on this.
    uint64_t stride = 0;          // each element's size when all are alike, else 0
    std::vector<uint64_t> starts; // when not alike: each element's start, then the end
    int64_t number = 0;           // a value instance's value, when an integer
    std::string text;             // ... or its text
    bool is_text = false;
    std::string error; // an instance that could not be read: why
    uint64_t error_at = 0;

    // With offset 100h and stride 20h, element 3 starts at 160h. With starts filled, it has count
    // + 1 entries, so that size_of can subtract neighbours for the last element too.
    uint64_t start_of(uint64_t k) const {
        return stride || starts.empty() ? offset + k * stride : starts[k];
    }
    uint64_t size_of(uint64_t k) const {
        return stride || starts.empty() ? stride : starts[k + 1] - starts[k];
    }
    // The element holding x (offset <= x < end).
    uint64_t element_at(uint64_t x) const {
        if (stride) return (x - offset) / stride;
        if (starts.empty()) return 0;
        // The last start not above x is the one wanted: with starts 10, 14, 14, 20 and x = 14,
        // upper_bound gives index 3 and the answer is 2, passing over the empty element 1.
        return static_cast<uint64_t>(std::upper_bound(starts.begin(), starts.end(), x) -
                                     starts.begin()) -
               1;
    }
};

// A node owns the structures kept in kids, while parent and root only point upward, so a parent
// must outlive its children. Nodes live on the heap and stay where they are, which lets Value,
// Scope and Step hold plain pointers. Its seq is filled by decode in one go and its instances one
// at a time by instance.
struct Node {
    const TypeDef* type = nullptr;
    Node* parent = nullptr;
    Node* root = nullptr;
    int depth = 0;
    uint64_t start = 0;    // its first byte
    uint64_t io_start = 0; // its stream: where pos counts from
    uint64_t io_end = 0;   // and where the stream ends
    uint64_t end = 0;      // the byte after its last seq field
    bool decoding = false;
    // Set after a failed reading as well, with error telling why, so that a structure that does
    // not fit is not read again for each question.
    bool done = false;
    int order = -1;    // the top structure's byte order by meta/endian's switch: 1 big
    std::string error; // why reading stopped before the end of its seq
    uint64_t error_at = 0;
    std::vector<Slot> seq;
    std::vector<Slot> inst;          // one per instance, computed when named
    std::vector<uint8_t> inst_state; // 0 not yet, 1 being computed, 2 done
    // Filled by child when a question goes into an element; the listing and the measuring make
    // nodes of their own that do not end up here.
    std::map<std::pair<int64_t, uint64_t>, std::unique_ptr<Node>> kids; // (slot key, element)
};

// A slot's key: a seq field's index, or -1 - an instance's.
Slot& slot_of(Node& n, int64_t key) {
    // Instance 0 has key -1 and instance 2 has key -3, so one signed number names a slot of either
    // kind.
    return key >= 0 ? n.seq[static_cast<size_t>(key)] : n.inst[static_cast<size_t>(-1 - key)];
}

// The key of the seq field of n named id among those read so far, or -1.
int64_t read_field_key(const Node& n, const std::string& id) {
    // In the middle of a decode n.seq holds just the fields before the current one, so a later
    // field is not found here.
    for (size_t i = 0; i < n.seq.size(); ++i)
        if (n.seq[i].def->id == id) return static_cast<int64_t>(i);
    return -1;
}

// What an expression yields. A list or a structure is not copied: the value points at its node,
// and must not be used once that node is gone.
struct Value {
    enum Kind { integer, text, node, array, io } kind = integer;
    int64_t i = 0;
    std::string s;
    Node* n = nullptr; // the node, or the array's owner
    int64_t key = 0;   // the array's slot
};

// What the special names mean while one expression runs. Going into another structure by a member
// starts a new scope without _index, _ or a position.
struct Scope {
    Node* node;
    int64_t index;             // _index, or -1
    const Value* last;         // _, in repeat-until
    uint64_t pos = UINT64_MAX; // _io.pos: where the stream stands, when known
};

} // namespace

// What lasts from one question to the next: the tree read so far and the counters that bound the
// work. ask resets work, list_fields sets listed and list_max, and made falls back when the tree
// is dropped.
struct StructureNodes {
    std::unique_ptr<Node> root;
    uint64_t made = 0;              // nodes made since the root
    uint64_t work = 0;              // steps taken by the current question
    uint64_t listed = 0;            // fields listed by the current listing
    uint64_t list_max = UINT64_MAX; // and how many it may list
};

namespace {

// Answers one question over the tree in st. It holds references only, so what it reads into that
// tree serves the questions after it.
struct Eval {
    Structure& s;
    StructureNodes& st;

    // Counts expressions, fields and elements alike, so that a template or a file that asks for
    // endless work ends with a Stop; emit gives some of the budget back.
    void step() {
        if (++st.work > structure_work_max)
            throw Stop{
                "too many fields (more than " + std::to_string(structure_work_max) + " steps)", 0};
    }

    // Up to n bytes at offset (fewer at the end of the file).
    size_t read(uint64_t offset, uint8_t* to, size_t n) {
        // Tested first, as the subtraction on the next line would wrap for an offset past the end.
        // A source without a read function behaves like one that gives no bytes.
        if (offset >= s.source.length) return 0;
        if (n > s.source.length - offset) n = static_cast<size_t>(s.source.length - offset);
        return s.source.read ? s.source.read(offset, to, n) : 0;
    }

    static std::string hex(uint64_t v) {
        char t[24];
        // At least six digits, so 510 is shown as 0001FEh.
        snprintf(t, sizeof t, "%06llXh", static_cast<unsigned long long>(v));
        return t;
    }

    [[noreturn]] static void ends(uint64_t at) { throw Stop{"the file ends at " + hex(at), at}; }

    std::unique_ptr<Node> make_node(const TypeDef& t, Node* parent, uint64_t start,
                                    uint64_t io_start, uint64_t io_end) {
        auto n = std::make_unique<Node>();
        n->type = &t;
        n->parent = parent;
        n->root = parent ? parent->root : n.get();
        n->depth = parent ? parent->depth + 1 : 0;
        // A type may hold itself, and decoding one inside the other recurses; the bound stops that
        // before the stack runs out.
        if (n->depth > structure_depth_max)
            throw Stop{"too deep (more than " + std::to_string(structure_depth_max) +
                           " nested structures)",
                       start};
        // With end at start, a node of which nothing has been read yet counts as empty.
        n->start = n->end = start;
        n->io_start = io_start;
        n->io_end = io_end;
        // Both lists get their full size now, so instance can index them and references to inst
        // slots stay good; state 0 marks each as not computed.
        n->inst.resize(t.instances.size());
        n->inst_state.resize(t.instances.size());
        // Counts each node made, those soon let go included, so ask may drop the tree when few are
        // still held.
        ++st.made;
        return n;
    }

    Node& root() {
        if (!st.root) {
            // The stream runs to the end of the file, and is empty rather than negative when the
            // base lies past it.
            st.root =
                make_node(s.tmpl->root, nullptr, s.base, s.base, std::max(s.base, s.source.length));
            st.made = 1;
        }
        return *st.root;
    }

    // Element k of a slot of a user type, as a node (substream when the field has a size).
    std::unique_ptr<Node> element_node(Node& n, const Slot& sl, uint64_t k) {
        const FieldDef& d = *sl.def;
        const uint64_t at = sl.start_of(k);
        // A field with a size gets a stream of its own: pos counts from its first byte and a
        // repeat to the end of the stream stops at its last. Without a size the element shares its
        // parent's stream and can run as far as that goes.
        const bool sub = d.size || d.size_eos;
        auto c =
            make_node(*d.user, &n, at, sub ? at : n.io_start, sub ? at + sl.size_of(k) : n.io_end);
        return c;
    }

    // Makes the node at the first request and keeps it, so that later questions find it decoded.
    // Map entries do not move when others are added, so the reference stays good while the tree
    // stands.
    Node& child(Node& n, int64_t key, uint64_t k) {
        auto& kid = n.kids[{key, k}];
        if (!kid) kid = element_node(n, slot_of(n, key), k);
        return *kid;
    }

    // ---- expressions ----

    static int64_t as_int(const Value& v, const char* what) {
        if (v.kind != Value::integer) throw Stop{std::string(what) + " is not a number", 0};
        return v.i;
    }

    // Looks a name up in a fixed order: the special names, the seq fields read so far, the
    // instances, then seq fields still to be read. A field therefore hides an instance of the same
    // name once it has been read.
    Value resolve(const Scope& sc, const std::string& name) {
        Node& n = *sc.node;
        if (name == "_root") return {Value::node, 0, {}, n.root, 0};
        if (name == "_parent") {
            if (!n.parent) throw Stop{"_parent of the top structure", n.start};
            return {Value::node, 0, {}, n.parent, 0};
        }
        if (name == "_index") {
            if (sc.index < 0) throw Stop{"_index outside a repeat", n.start};
            return {Value::integer, sc.index, {}, nullptr, 0};
        }
        if (name == "_io") return {Value::io, 0, {}, &n, 0};
        if (name == "_") {
            if (!sc.last) throw Stop{"_ outside repeat-until", n.start};
            return *sc.last;
        }
        if (const int64_t key = read_field_key(n, name); key >= 0) return slot_value(n, key);
        for (size_t i = 0; i < n.type->instances.size(); ++i)
            if (n.type->instances[i].id == name) {
                // Computes the instance at its first use; slot_value then takes it from its slot
                // by the negative key.
                instance(n, i);
                return slot_value(n, -1 - static_cast<int64_t>(i));
            }
        for (const FieldDef& f : n.type->seq)
            if (f.id == name) {
                // An expression that runs while n is being decoded can use only earlier fields.
                // Calling decode here would return at once with nothing new, so the template's
                // mistake is named instead.
                if (n.decoding) throw Stop{name + " is used before it is read", n.start};
                decode(n);
                if (const int64_t key = read_field_key(n, name); key >= 0)
                    return slot_value(n, key);
                // Decoding stopped before it reached this field; the reason it stopped is passed
                // on with its place.
                throw Stop{name + " could not be read" + (n.error.empty() ? "" : ": " + n.error),
                           n.error_at};
            }
        throw Stop{"unknown name " + name, n.start};
    }

    // Turns a slot into a value: a computed instance gives its number or text, a repeated field
    // gives a reference to the list without reading an element, and a single one gives its element
    // 0.
    Value slot_value(Node& n, int64_t key) {
        Slot& sl = slot_of(n, key);
        const FieldDef& d = *sl.def;
        if (d.value)
            return sl.is_text ? Value{Value::text, 0, sl.text, nullptr, 0}
                              : Value{Value::integer, sl.number, {}, nullptr, 0};
        // The field's if did not hold, so there are no bytes to take a value from; using it stops
        // the expression rather than giving 0.
        if (!sl.present) throw Stop{d.id + " is not there", sl.offset};
        if (d.repeat != RepeatKind::none) return {Value::array, 0, {}, &n, key};
        return element_value(n, key, 0);
    }

    Value element_value(Node& n, int64_t key, uint64_t k) {
        Slot& sl = slot_of(n, key);
        // Also catches the first or last element of an empty list, since member asks for element 0
        // there.
        if (k >= sl.count)
            throw Stop{sl.def->id + "[" + std::to_string(k) + "] is not there", sl.offset};
        if (sl.def->kind == FieldKind::user) return {Value::node, 0, {}, &child(n, key, k), 0};
        return leaf_value(n, *sl.def, sl.start_of(k), sl.size_of(k));
    }

    // Whether a number of d is big-endian in n: meta/endian's switch-on is read in the
    // top structure, once.
    bool big_endian(Node& n, const FieldDef& d) {
        if (!d.runtime_order) return d.big_endian;
        Node& r = *n.root;
        if (r.order < 0) {
            // The switch is evaluated in the top structure whichever node holds the number, and
            // the first matching case is kept in its order, so the numbers after this one cost no
            // evaluation.
            const Value v = eval(*s.tmpl->endian_on, {&r, -1, nullptr});
            for (const auto& c : s.tmpl->endian_cases)
                if (same(v, eval(*c.first, {&r, -1, nullptr}))) {
                    r.order = c.second;
                    break;
                }
            if (r.order < 0)
                throw Stop{"no byte order for this value of meta/endian's switch-on", r.start};
        }
        return r.order == 1;
    }

    // Two texts are compared as texts; if either side is anything else both must be numbers, so a
    // text against a number ends with a Stop instead of being unequal.
    static bool same(const Value& a, const Value& b) {
        if (a.kind == Value::text && b.kind == Value::text) return a.s == b.s;
        return as_int(a, "a compared value") == as_int(b, "a compared value");
    }

    // Reads a field's bytes as an expression needs them: numbers in the right byte order, floats
    // cut to integers, and whatever has no width as a text of raw bytes.
    Value leaf_value(Node& n, const FieldDef& d, uint64_t at, uint64_t size) {
        constexpr size_t text_max = 65536;
        if (d.width > 0) {
            const bool big = big_endian(n, d);
            uint8_t b[8] = {};
            if (read(at, b, static_cast<size_t>(d.width)) < static_cast<size_t>(d.width)) ends(at);
            const bool is_signed = d.kind == FieldKind::signed_int;
            const int64_t number = number_from_bytes(b, d.width, big, is_signed);
            if (d.kind == FieldKind::float_num) {
                const uint64_t v = static_cast<uint64_t>(number);
                double x;
                if (d.width == 4) {
                    float f;
                    uint32_t w = static_cast<uint32_t>(v);
                    memcpy(&f, &w, 4);
                    x = f;
                } else {
                    memcpy(&x, &v, 8);
                }
                // Expressions know integers only, so 2.75 becomes 2. NaN (the one value unequal to
                // itself) and values beyond about the 64-bit range give 0, as converting them
                // would be undefined.
                return {Value::integer,
                        x > 9.2e18 || x < -9.2e18 || x != x ? 0 : static_cast<int64_t>(x),
                        {},
                        nullptr,
                        0};
            }
            return {Value::integer, number, {}, nullptr, 0};
        }
        // Texts are cut at 64 KiB, so that a huge field named in an expression does not fill the
        // memory; the second resize drops what lies past the end of the file.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(size, text_max));
        std::string t(want, '\0');
        t.resize(read(at, reinterpret_cast<uint8_t*>(t.data()), want));
        if (d.kind == FieldKind::strz) {
            const size_t z = t.find('\0');
            if (z != std::string::npos) t.resize(z);
        }
        return {Value::text, 0, t, nullptr, 0};
    }

    Value member(const Scope& sc, const Value& v, const std::string& name) {
        switch (v.kind) {
        case Value::node: return resolve({v.n, -1, nullptr}, name);
        case Value::array:
            if (name == "size" || name == "length")
                return {Value::integer,
                        static_cast<int64_t>(slot_of(*v.n, v.key).count),
                        {},
                        nullptr,
                        0};
            if (name == "first") return element_value(*v.n, v.key, 0);
            if (name == "last") {
                const uint64_t c = slot_of(*v.n, v.key).count;
                // For an empty list this asks for element 0, which element_value refuses with its
                // message; c - 1 would wrap.
                return element_value(*v.n, v.key, c ? c - 1 : 0);
            }
            break;
        case Value::text:
            if (name == "size" || name == "length")
                return {Value::integer, static_cast<int64_t>(v.s.size()), {}, nullptr, 0};
            break;
        case Value::io:
            if (name == "size")
                return {Value::integer,
                        static_cast<int64_t>(v.n->io_end - v.n->io_start),
                        {},
                        nullptr,
                        0};
            // The position is known only while a field of this same node is being placed; for any
            // other stream the names fall through to the Stop below.
            if ((name == "pos" || name == "eof") && sc.pos != UINT64_MAX && v.n == sc.node) {
                if (name == "eof") return {Value::integer, sc.pos >= v.n->io_end, {}, nullptr, 0};
                return {
                    Value::integer, static_cast<int64_t>(sc.pos - v.n->io_start), {}, nullptr, 0};
            }
            break;
        case Value::integer: break;
        }
        throw Stop{"no ." + name + " here", sc.node->start};
    }

    // Walks the expression tree by recursion, one step for each node of it. Operators that need
    // not evaluate all their operands, or that take texts, are handled in the first switch; the
    // second has the plain two-number ones.
    Value eval(const Expr& e, const Scope& sc) {
        step();
        auto num = [](int64_t x) { return Value{Value::integer, x, {}, nullptr, 0}; };
        // Sums, products and negation are done unsigned, where overflow wraps; on signed numbers
        // it would be undefined.
        auto u = [](int64_t x) { return static_cast<uint64_t>(x); };
        switch (e.op) {
        case ExprOp::number: return num(e.value);
        case ExprOp::text: return {Value::text, 0, e.name, nullptr, 0};
        case ExprOp::name: return resolve(sc, e.name);
        case ExprOp::enum_ref: {
            // Searches the node's type and then the types around it. The nearest enum of that name
            // hides those further out, even when it lacks the member, hence the break.
            for (const TypeDef* t = sc.node->type; t; t = t->outer) {
                auto it = t->enums.find(e.name);
                if (it == t->enums.end()) continue;
                for (const auto& kv : it->second.names)
                    if (kv.second == e.member) return num(kv.first);
                break;
            }
            throw Stop{"unknown enum member " + e.name + "::" + e.member, sc.node->start};
        }
        case ExprOp::member: return member(sc, eval(e.args[0], sc), e.name);
        case ExprOp::index: {
            const Value a = eval(e.args[0], sc);
            const int64_t i = as_int(eval(e.args[1], sc), "an index");
            if (a.kind == Value::text) {
                if (i < 0 || static_cast<uint64_t>(i) >= a.s.size())
                    throw Stop{"index past the end", sc.node->start};
                // Indexing a text gives its byte as 0 to 255; without the cast to unsigned, bytes
                // from 80h on could come out negative.
                return num(static_cast<uint8_t>(a.s[static_cast<size_t>(i)]));
            }
            if (a.kind != Value::array || i < 0) throw Stop{"not a list to index", sc.node->start};
            return element_value(*a.n, a.key, static_cast<uint64_t>(i));
        }
        case ExprOp::choose: {
            const Value c = eval(e.args[0], sc);
            // Only the branch chosen is evaluated, so a template can guard a division or a missing
            // field with the condition.
            return eval(truth(c) ? e.args[1] : e.args[2], sc);
        }
        case ExprOp::logic_and:
            // The second operand is left alone when the first is false, so it may depend on what
            // the first has tested; the or below skips it likewise when the first is true.
            return num(truth(eval(e.args[0], sc)) && truth(eval(e.args[1], sc)));
        case ExprOp::logic_or: return num(truth(eval(e.args[0], sc)) || truth(eval(e.args[1], sc)));
        case ExprOp::logic_not: return num(!truth(eval(e.args[0], sc)));
        case ExprOp::negate:
            return num(static_cast<int64_t>(0 - u(as_int(eval(e.args[0], sc), "-'s operand"))));
        case ExprOp::bit_not: return num(~as_int(eval(e.args[0], sc), "~'s operand"));
        case ExprOp::eq:
        case ExprOp::ne: {
            const Value a = eval(e.args[0], sc), b = eval(e.args[1], sc);
            const bool alike = same(a, b);
            return num(e.op == ExprOp::eq ? alike : !alike);
        }
        default: break;
        }
        // Both operands are evaluated, left first, and must be numbers; a text or a structure ends
        // here with a Stop.
        const int64_t a = as_int(eval(e.args[0], sc), "an operand");
        const int64_t b = as_int(eval(e.args[1], sc), "an operand");
        switch (e.op) {
        case ExprOp::add: return num(static_cast<int64_t>(u(a) + u(b)));
        case ExprOp::sub: return num(static_cast<int64_t>(u(a) - u(b)));
        case ExprOp::mul: return num(static_cast<int64_t>(u(a) * u(b)));
        case ExprOp::div:
        case ExprOp::mod:
            if (b == 0) throw Stop{"division by zero", sc.node->start};
            // The one quotient that does not fit in 64 bits, and on many processors a trap: the
            // result wraps to INT64_MIN itself, with 0 left over.
            if (a == INT64_MIN && b == -1) return num(e.op == ExprOp::div ? a : 0);
            return num(e.op == ExprOp::div ? a / b : a % b);
        // Shifts outside 0 to 63 give 0, as C++ leaves them undefined. The right shift below fills
        // with zeros, so -1 >> 60 is 15.
        case ExprOp::shl: return num(b < 0 || b > 63 ? 0 : static_cast<int64_t>(u(a) << b));
        case ExprOp::shr: return num(b < 0 || b > 63 ? 0 : static_cast<int64_t>(u(a) >> b));
        case ExprOp::bit_and: return num(a & b);
        case ExprOp::bit_or: return num(a | b);
        case ExprOp::bit_xor: return num(a ^ b);
        case ExprOp::lt: return num(a < b);
        case ExprOp::le: return num(a <= b);
        case ExprOp::gt: return num(a > b);
        case ExprOp::ge: return num(a >= b);
        default: break;
        }
        throw Stop{"an expression this program cannot evaluate", sc.node->start};
    }

    // A number is true when it is not 0 and a text when it is not empty; structures, lists and
    // streams count as true.
    static bool truth(const Value& v) {
        if (v.kind == Value::integer) return v.i != 0;
        if (v.kind == Value::text) return !v.s.empty();
        return true;
    }

    // Refuses a negative number before it turns unsigned, where -1 would become an enormous size
    // or count.
    uint64_t count_of(const Expr& e, const Scope& sc, const char* what) {
        const int64_t v = as_int(eval(e, sc), what);
        if (v < 0) throw Stop{std::string(what) + " is negative", sc.node->start};
        return static_cast<uint64_t>(v);
    }

    // ---- reading a structure ----

    // The size of element k at `at` when the elements differ: decodes it when it must.
    uint64_t measure(Node& n, Slot& sl, uint64_t k, uint64_t at, std::unique_ptr<Node>* made) {
        const FieldDef& d = *sl.def;
        // Evaluated anew for each element with _index set to k, so that sizes can come from a
        // table read earlier.
        if (d.size) return count_of(*d.size, {&n, static_cast<int64_t>(k), nullptr}, "size");
        if (d.kind == FieldKind::strz) {
            constexpr uint64_t strz_max = 65536;
            uint8_t b[4096];
            const bool wide = d.encoding.rfind("UTF-16", 0) == 0;
            for (uint64_t o = at; o < at + strz_max; o += sizeof b) {
                step();
                const size_t got = read(o, b, sizeof b);
                for (size_t i = 0; i < got; ++i) {
                    // Looks at the first byte of each unit only. The buffer's length is even, so a
                    // unit does not straddle two reads.
                    if (wide && (o + i - at) % 2 != 0) continue;
                    if (b[i] == 0 && (!wide || (i + 1 < got && b[i + 1] == 0)))
                        return o + i - at + (wide ? 2 : 1);
                }
                // A short read means that the bytes ended before the closing zero did; o + got is
                // where.
                if (got < sizeof b) ends(o + got);
            }
            throw Stop{"a strz of more than 64 KiB", at};
        }
        // A user type of no fixed size: read it to know where it ends.
        auto c = make_node(*d.user, &n, at, n.io_start, n.io_end);
        decode(*c);
        // A structure that could not be read to its end has no known size, so its failure becomes
        // that of the field that holds it.
        if (!c->error.empty()) throw Stop{c->error, c->error_at};
        const uint64_t size = c->end - c->start;
        // Hands the decoded node over, so that the repeat-until condition can look at it without a
        // second decoding.
        if (made) *made = std::move(c);
        return size;
    }

    // Reads the place of one field at pos into sl; what fitted stays in sl when it stops.
    void read_slot(Node& n, Slot& sl, uint64_t pos) {
        step();
        // Set before the condition is tested, so that a field left out has no bytes and the next
        // one starts at the same place.
        sl.offset = sl.end = pos;
        const Scope here{&n, -1, nullptr, pos};
        if (sl.def->if_expr && !truth(eval(*sl.def->if_expr, here))) return;
        // From here on the case's own definition stands in the slot: its size, type and repeat are
        // the ones used, here and by later questions.
        if (sl.def->switch_on) sl.def = &chosen_case(*sl.def, here);
        const FieldDef& d = *sl.def;
        sl.present = true;
        uint64_t want = 1;
        if (d.repeat == RepeatKind::expr) want = count_of(*d.repeat_expr, here, "repeat-expr");
        uint64_t stride = 0;
        bool alike = true;
        // The order matters: an explicit size goes before the type's own width or fixed size. A
        // size that varies from element to element falls through these tests and, unless another
        // fits, leads to read_each.
        if (d.size && !d.size_varies)
            stride = count_of(*d.size, here, "size");
        else if (d.size_eos)
            stride = n.io_end > pos ? n.io_end - pos : 0;
        else if (d.width)
            stride = static_cast<uint64_t>(d.width);
        else if (d.kind == FieldKind::user && d.user->fixed_size)
            stride = *d.user->fixed_size;
        else
            alike = false;
        // Elements of no bytes would never reach the end of the stream, and until could loop on
        // the same place; a counted repeat ends by its count and is let through.
        if (alike && stride == 0 && d.repeat != RepeatKind::none && d.repeat != RepeatKind::expr)
            throw Stop{d.id + ": elements of no size repeated", pos};
        if (alike) {
            read_alike(n, sl, pos, stride, want);
        } else {
            read_each(n, sl, pos, want);
        }
        // Checked after the place is stored, so that decode can keep a field with the wrong bytes
        // and show it.
        if (d.has_contents) check_contents(sl);
    }

    const FieldDef& chosen_case(const FieldDef& d, const Scope& here) {
        const Value v = eval(*d.switch_on, here);
        const FieldDef* fallback = nullptr;
        for (const FieldCase& c : d.cases) {
            // The case without a key is only remembered, so a matching key wins even when it comes
            // after it.
            if (!c.key)
                fallback = &c.field;
            else if (same(v, eval(*c.key, here)))
                return c.field;
        }
        if (fallback) return *fallback;
        throw Stop{d.id + ": no case of its switch-on matches", here.node->start};
    }

    // Places elements of one size by arithmetic, without reading them; only repeat-until has to
    // look at each. count and end are set before a Stop, so that the caller can keep what fitted.
    void read_alike(Node& n, Slot& sl, uint64_t pos, uint64_t stride, uint64_t want) {
        const FieldDef& d = *sl.def;
        sl.stride = stride;
        const uint64_t room = n.io_end > pos ? n.io_end - pos : 0;
        uint64_t count = want;
        // Whole elements only: 100 bytes of room with a stride of 32 give 3, and the last 4 bytes
        // belong to none. read_slot has ruled out a stride of 0 here.
        if (d.repeat == RepeatKind::eos) count = room / stride;
        if (d.repeat == RepeatKind::until) {
            for (count = 0;;) {
                if (count >= repeat_read_max)
                    throw Stop{"too many fields (more than " + std::to_string(repeat_read_max) +
                                   " in one repeat)",
                               pos};
                // The next element would run past the stream, so the repeat ends with those
                // already counted and the condition is not asked again.
                if ((count + 1) * stride > room) {
                    sl.count = count;
                    sl.end = pos + count * stride;
                    ends(std::min(n.io_end, s.source.length));
                }
                // Counted before its condition runs: the element that makes it true belongs to the
                // list, and a condition that stops still leaves it in.
                sl.count = ++count;
                sl.end = pos + count * stride;
                // The element just read, as _: the slot is not yet among the node's.
                std::unique_ptr<Node> made;
                Value last;
                if (d.kind == FieldKind::user) {
                    made = element_node(n, sl, count - 1);
                    last = {Value::node, 0, {}, made.get(), 0};
                } else {
                    last = leaf_value(n, d, sl.start_of(count - 1), stride);
                }
                if (truth(
                        eval(*d.repeat_expr, {&n, static_cast<int64_t>(count - 1), &last, sl.end})))
                    break;
            }
            return;
        }
        if (stride == 0 && count > repeat_read_max)
            throw Stop{"too many fields (more than " + std::to_string(repeat_read_max) +
                           " of no size)",
                       pos};
        // Dividing the room avoids the product count * stride, which could wrap for a huge count
        // read from the file.
        if (stride != 0 && count > room / stride) {
            // A structure cut short is kept, so that the fields it has are seen.
            sl.count = room / stride + (d.kind == FieldKind::user && room % stride != 0);
            sl.end = pos + sl.count * stride;
            ends(std::min(n.io_end, s.source.length));
        }
        sl.count = count;
        sl.end = pos + count * stride;
    }

    // Measures the elements one after another, each starting where the last ended: sizes 3 and 5
    // from 100 leave starts at 100, 103, 108.
    void read_each(Node& n, Slot& sl, uint64_t pos, uint64_t want) {
        const FieldDef& d = *sl.def;
        sl.starts.assign(1, pos);
        uint64_t at = pos;
        for (uint64_t k = 0;; ++k) {
            // The kinds with a known end are tested before an element is read, so expr and eos may
            // yield none; until is tested after it and so has at least one.
            if (d.repeat == RepeatKind::none && k == 1) break;
            if (d.repeat == RepeatKind::expr && k == want) break;
            if (d.repeat == RepeatKind::eos && at >= n.io_end) break;
            if (k >= repeat_read_max)
                throw Stop{"too many fields (more than " + std::to_string(repeat_read_max) +
                               " in one repeat)",
                           at};
            step();
            std::unique_ptr<Node> made;
            const uint64_t size =
                measure(n, sl, k, at, d.repeat == RepeatKind::until ? &made : nullptr);
            // Compares with what is left of the stream; the min keeps the subtraction from
            // wrapping when at already lies past its end.
            if (size > n.io_end - std::min(at, n.io_end)) ends(std::min(n.io_end, s.source.length));
            at += size;
            // The end of this element is also the start of the next. It is stored before the
            // condition is evaluated, so a Stop there does not lose the element.
            sl.starts.push_back(at);
            sl.count = k + 1;
            sl.end = at;
            if (d.repeat == RepeatKind::until) {
                Value last;
                if (made) {
                    // The value points into made, which lives until the end of this turn of the
                    // loop, long enough for the condition.
                    last = {Value::node, 0, {}, made.get(), 0};
                } else {
                    last = leaf_value(n, d, at - size, size);
                }
                if (truth(eval(*d.repeat_expr, {&n, static_cast<int64_t>(k), &last, at}))) break;
            }
        }
    }

    void check_contents(const Slot& sl) {
        const FieldDef& d = *sl.def;
        // Only the first 16 elements are compared, which bounds the reading for a long repeat.
        for (uint64_t k = 0; k < sl.count && k < 16; ++k) {
            std::vector<uint8_t> b(d.contents.size());
            const size_t got = read(sl.start_of(k), b.data(), b.size());
            if (got < b.size()) ends(sl.start_of(k) + got);
            if (b != d.contents)
                throw Stop{d.id + " is not what the template expects", sl.start_of(k)};
        }
    }

    // Reads the places of the seq fields in order, each starting where the one before ended. A
    // Stop ends the reading but does not leave this method: it is kept in error, with the fields
    // before it, so that a damaged structure can still be shown.
    void decode(Node& n) {
        // An expression may come back to a node that is still being read; returning here keeps
        // that from starting a second reading.
        if (n.done || n.decoding) return;
        n.decoding = true;
        uint64_t pos = n.start;
        for (const FieldDef& d : n.type->seq) {
            // Filled apart from n.seq, so that expressions do not see a field half read. Adding it
            // may move the other slots, so no reference to one may be held across this loop.
            Slot sl;
            sl.def = &d;
            try {
                read_slot(n, sl, pos);
                n.seq.push_back(std::move(sl));
                pos = n.seq.back().end;
            } catch (const Stop& e) {
                // At least one element fitted, so the field is kept with those and the structure
                // reaches to their end.
                if (sl.count > 0) {
                    n.seq.push_back(std::move(sl));
                    pos = n.seq.back().end;
                }
                n.error = e.why;
                n.error_at = e.at ? e.at : pos;
                break;
            }
        }
        n.end = pos;
        n.decoding = false;
        n.done = true;
    }

    // Computes instance i at its first request and keeps the outcome. State 1 marks the computing,
    // so that one whose expression leads back to itself, directly or through another, is caught
    // instead of recursing without end.
    Slot& instance(Node& n, size_t i) {
        Slot& sl = n.inst[i];
        if (n.inst_state[i] == 2) return sl;
        const FieldDef& d = n.type->instances[i];
        if (n.inst_state[i] == 1) throw Stop{"instance " + d.id + " refers to itself", n.start};
        n.inst_state[i] = 1;
        sl = Slot{};
        sl.def = &d;
        try {
            const Scope here{&n, -1, nullptr};
            if (d.value) {
                // A computed value has no bytes, so it stands at the structure's start with
                // nothing in it.
                sl.offset = sl.end = n.start;
                const Value v = eval(*d.value, here);
                if (v.kind == Value::text) {
                    sl.is_text = true;
                    sl.text = v.s;
                } else {
                    sl.number = as_int(v, d.id.c_str());
                }
                sl.present = true;
            } else {
                read_slot(n, sl, instance_start(n, d));
            }
        } catch (const Stop& e) {
            // A failure counts as done and is not tried again. For a computed value the Stop goes
            // on to whoever needed it; a positional instance returns with its error in the slot
            // and whatever elements fitted.
            n.inst_state[i] = 2;
            sl.error = e.why;
            sl.error_at = e.at ? e.at : n.start;
            if (d.value) throw;
            return sl;
        }
        n.inst_state[i] = 2;
        return sl;
    }

    // ---- questions ----

    std::string path_of(const std::string& path, const Slot& sl, uint64_t k) {
        // Field f below path p gives p.f, and element 2 of a repeated one p.f[2].
        std::string p = path + "." + sl.def->id;
        if (sl.def->repeat != RepeatKind::none) p += "[" + std::to_string(k) + "]";
        return p;
    }

    FieldEntry leaf_entry(Node& n, const Slot& sl, uint64_t k, const std::string& path) {
        FieldEntry e;
        e.offset = sl.start_of(k);
        e.size = sl.size_of(k);
        e.path = path_of(path, sl, k);
        e.type = sl.def->type_name;
        uint8_t b[field_text_bytes_max];
        // Reads no more than the formatter looks at; the whole size goes along, so that a longer
        // field is marked as cut.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(e.size, sizeof b));
        const size_t got = read(e.offset, b, want);
        const bool big = big_endian(n, *sl.def);
        // The byte order was chosen by the file, so it is added to the type shown, as in a name
        // ending in be or le.
        if (sl.def->runtime_order) e.type += big ? "be" : "le";
        e.value = field_value_text(*sl.def, big, b, got, e.size);
        return e;
    }

    FieldEntry value_entry(const Node& n, const Slot& sl, const std::string& path) {
        FieldEntry e;
        e.offset = n.start;
        e.path = path + "." + sl.def->id;
        e.type = "value";
        if (sl.is_text) {
            e.value = "\"" +
                      safe_text(reinterpret_cast<const uint8_t*>(sl.text.data()), sl.text.size(),
                                "UTF-8") +
                      "\"";
        } else {
            // A negative value is written as signed and any other as unsigned, over eight bytes:
            // -1 gives "-1 (FFFFFFFFFFFFFFFFh)".
            e.value = integer_text(sl.number, sl.number < 0, 8);
            if (sl.def->enum_def) {
                auto it = sl.def->enum_def->names.find(sl.number);
                if (it != sl.def->enum_def->names.end()) e.value += " " + it->second;
            }
        }
        return e;
    }

    // One step of the way down to a byte: the slot of node (whose path is path) and the
    // element k of it that holds the byte.
    struct Step {
        Node* node;
        int64_t key;
        uint64_t k;
        std::string path;
    };

    // The way from n down to the field of bytes that holds x, into steps; false when no
    // field holds it.
    bool locate(Node& n, uint64_t x, const std::string& path, std::vector<Step>& steps) {
        decode(n);
        // The ends of seq fields do not decrease, as each starts where the last ended, so a binary
        // search finds the first that ends past x: with ends 2, 2, 6 and x = 2 it is the third.
        auto it = std::upper_bound(n.seq.begin(), n.seq.end(), x,
                                   [](uint64_t v, const Slot& sl) { return v < sl.end; });
        for (; it != n.seq.end() && it->offset <= x; ++it) {
            if (!it->present || it->count == 0 || it->end <= x) continue;
            if (enter(n, static_cast<int64_t>(it - n.seq.begin()), x, path, steps)) return true;
        }
        // Instances can lie anywhere, so they are tried one by one, and only when no seq field
        // holds x. Computing them here may read bytes far from x.
        for (size_t i = 0; i < n.inst.size(); ++i) {
            if (n.type->instances[i].value) continue;
            Slot& sl = instance(n, i);
            if (sl.present && sl.count && sl.offset <= x && x < sl.end)
                if (enter(n, -1 - static_cast<int64_t>(i), x, path, steps)) return true;
        }
        return false;
    }

    bool enter(Node& n, int64_t key, uint64_t x, const std::string& path,
               std::vector<Step>& steps) {
        const Slot& sl = slot_of(n, key);
        const uint64_t k = sl.element_at(x);
        if (k >= sl.count || sl.size_of(k) == 0) return false;
        // Recorded before going down, so steps runs from the top to the field itself, and taken
        // back when nothing inside holds x, as in the unused rest of a sized structure.
        steps.push_back({&n, key, k, path});
        if (sl.def->kind != FieldKind::user) return true;
        if (locate(child(n, key, k), x, path_of(path, sl, k), steps)) return true;
        steps.pop_back();
        return false;
    }

    std::optional<FieldEntry> find(Node& n, uint64_t x, const std::string& path) {
        std::vector<Step> steps;
        if (!locate(n, x, path, steps)) return std::nullopt;
        const Step& f = steps.back();
        return leaf_entry(*f.node, slot_of(*f.node, f.key), f.k, f.path);
    }

    // ---- positions read from fields ----

    // The structure a name stands for in m when it is one already made: _root, _parent, or
    // a field of m of a type of the template's own, not repeated. None otherwise (nothing
    // is read to find it).
    static Node* structure_named(Node& m, const std::string& name) {
        if (name == "_root") return m.root;
        if (name == "_parent") return m.parent;
        int64_t key = read_field_key(m, name);
        const FieldDef* d = key >= 0 ? slot_of(m, key).def : nullptr;
        for (size_t i = 0; i < m.inst.size() && !d; ++i)
            if (m.inst_state[i] == 2 && m.inst[i].def && m.inst[i].def->id == name) {
                key = -1 - static_cast<int64_t>(i);
                d = m.inst[i].def;
            }
        if (!d || d->kind != FieldKind::user || d->repeat != RepeatKind::none) return nullptr;
        // Looks without making: one that no question has gone into yet gives null. After locate,
        // the structures on the way to x are all there.
        auto it = m.kids.find({key, 0});
        return it == m.kids.end() ? nullptr : it->second.get();
    }

    // Follows a chain such as _root.a.b from the inside out, and gives null as soon as one link is
    // not a structure already made.
    static Node* structure_of(const Expr& e, Node& m) {
        if (e.op == ExprOp::name) return structure_named(m, e.name);
        if (e.op != ExprOp::member) return nullptr;
        Node* o = structure_of(e.args[0], m);
        return o ? structure_named(*o, e.name) : nullptr;
    }

    // Whether e, evaluated in m, reads the field id of n: as a bare name in n itself, or
    // through _root, _parent or a structure's name that leads to n.
    static bool reads_field(const Expr& e, Node& m, const Node& n, const std::string& id) {
        // The name alone is not enough, as another structure can have a field called the same; the
        // node must be n itself.
        if (e.op == ExprOp::name && e.name == id && &m == &n) return true;
        if (e.op == ExprOp::member && e.name == id && structure_of(e.args[0], m) == &n) return true;
        // Goes through the operands as well, so a pos such as id * 512 + 4 counts as reading id.
        for (const Expr& a : e.args)
            if (reads_field(a, m, n, id)) return true;
        return false;
    }

    // Where a positional instance d of n starts in the file, as its pos puts it.
    uint64_t instance_start(Node& n, const FieldDef& d) {
        // pos counts from the start of the stream, not of the file. With a stream at 200h, -100h
        // gives 100h, while -300h would lie before the file and is refused, as is a sum that
        // wraps.
        const int64_t p = as_int(eval(*d.pos, {&n, -1, nullptr}), "pos");
        const uint64_t at = n.io_start + static_cast<uint64_t>(p);
        if ((p < 0 && static_cast<uint64_t>(-p) > n.io_start) || (p > 0 && at < n.io_start))
            throw Stop{d.id + ": pos outside the file", n.start};
        return at;
    }

    // The first positional instance, on the way from the root to the field that holds x
    // (the nearest structure first, each one's in the template's order), whose pos reads
    // that field; none when the field is repeated or no pos reads it. An instance whose
    // if does not hold is passed over.
    std::optional<FieldTarget> target_of(Node& root, uint64_t x, const std::string& path) {
        std::vector<Step> steps;
        if (!locate(root, x, path, steps)) return std::nullopt;
        const Step& f = steps.back();
        Node& n = *f.node;
        const FieldDef& field = *slot_of(n, f.key).def;
        if (field.repeat != RepeatKind::none) return std::nullopt;
        // Runs from the deepest step up to the root, so that a structure's own instances come
        // before those of the structures around it.
        for (size_t s = steps.size(); s-- > 0;) {
            Node& m = *steps[s].node;
            for (const FieldDef& d : m.type->instances) {
                if (!d.pos || !reads_field(*d.pos, m, n, field.id)) continue;
                FieldTarget t;
                t.path = steps[s].path + "." + d.id;
                try {
                    const uint64_t at = instance_start(m, d);
                    if (d.if_expr && !truth(eval(*d.if_expr, {&m, -1, nullptr, at}))) continue;
                    t.offset = at;
                } catch (const Stop& e) {
                    // The field is a position even when it leads nowhere; the target is returned
                    // with the reason in place of an offset.
                    t.why = e.why;
                }
                return t;
            }
        }
        return std::nullopt;
    }

    // The smallest start of a field at or after y.
    std::optional<uint64_t> first_from(Node& n, uint64_t y) {
        decode(n);
        std::optional<uint64_t> best;
        auto it = std::upper_bound(n.seq.begin(), n.seq.end(), y,
                                   [](uint64_t v, const Slot& sl) { return v < sl.end; });
        // Seq fields lie in file order, so the first that yields a start has the smallest one.
        // Those without bytes are passed over, as no byte belongs to them.
        for (; it != n.seq.end() && !best; ++it)
            if (it->present && it->count && it->end > it->offset)
                best = slot_first_from(n, static_cast<int64_t>(it - n.seq.begin()), y);
        // An instance may stand before or after the seq fields, so all are asked and the smallest
        // start wins.
        for (size_t i = 0; i < n.inst.size(); ++i) {
            if (n.type->instances[i].value) continue;
            Slot& sl = instance(n, i);
            if (!sl.present || !sl.count || sl.end <= y) continue;
            auto r = slot_first_from(n, -1 - static_cast<int64_t>(i), y);
            if (r && (!best || *r < *best)) best = r;
        }
        return best;
    }

    std::optional<uint64_t> slot_first_from(Node& n, int64_t key, uint64_t y) {
        const Slot& sl = slot_of(n, key);
        // Begins at the element that holds y instead of at 0, which matters in long lists. That
        // element may itself start before y: a plain one is then passed over, a structure is
        // searched for a later field inside it.
        for (uint64_t k = y <= sl.offset ? 0 : sl.element_at(y); k < sl.count; ++k) {
            step();
            const uint64_t at = sl.start_of(k);
            if (sl.size_of(k) == 0) continue;
            if (sl.def->kind != FieldKind::user) {
                if (at >= y) return at;
                continue;
            }
            if (auto r = first_from(child(n, key, k), std::max(at, y))) return r;
        }
        return std::nullopt;
    }

    // The largest start of a field before y.
    std::optional<uint64_t> last_before(Node& n, uint64_t y) {
        decode(n);
        std::optional<uint64_t> best;
        // The mirror of first_from: offsets do not decrease either, so the search finds the first
        // slot at or past y and the loop goes back from there.
        auto it = std::lower_bound(n.seq.begin(), n.seq.end(), y,
                                   [](const Slot& sl, uint64_t v) { return sl.offset < v; });
        while (it != n.seq.begin() && !best) {
            --it;
            if (it->present && it->count && it->end > it->offset)
                best = slot_last_before(n, static_cast<int64_t>(it - n.seq.begin()), y);
        }
        for (size_t i = 0; i < n.inst.size(); ++i) {
            if (n.type->instances[i].value) continue;
            Slot& sl = instance(n, i);
            if (!sl.present || !sl.count || sl.offset >= y) continue;
            auto r = slot_last_before(n, -1 - static_cast<int64_t>(i), y);
            if (r && (!best || *r > *best)) best = r;
        }
        return best;
    }

    std::optional<uint64_t> slot_last_before(Node& n, int64_t key, uint64_t y) {
        const Slot& sl = slot_of(n, key);
        // Needs sl.offset < y, which last_before sees to. k-- > 0 tests first and lowers after, so
        // the loop begins with the element that holds y, or with the last when y is past the end,
        // and ends after element 0.
        for (uint64_t k = y >= sl.end ? sl.count : sl.element_at(y) + 1; k-- > 0;) {
            step();
            const uint64_t at = sl.start_of(k);
            if (sl.size_of(k) == 0 || at >= y) continue;
            if (sl.def->kind != FieldKind::user) return at;
            if (auto r = last_before(child(n, key, k), y)) return r;
        }
        return std::nullopt;
    }

    // Hands one field to the listing. A field of bytes gives back some of the budget, so
    // that a listing may be as long as the file makes it, while work that lists nothing
    // stays bounded.
    void emit(const FieldEntry& e, const std::function<void(const FieldEntry&)>& each) {
        if (++st.listed > st.list_max)
            throw Stop{"too many fields (more than " + std::to_string(st.list_max) + " listed)",
                       e.offset};
        each(e);
        // The test keeps the unsigned counter from wrapping below 0 when fewer than 256 steps have
        // been used.
        if (e.size > 0) st.work = st.work > 256 ? st.work - 256 : 0;
    }

    // Lists the fields of n; false when reading stopped (end says where).
    bool walk(Node& n, const std::string& path, const std::function<void(const FieldEntry&)>& each,
              StructureEnd& end) {
        decode(n);
        for (size_t i = 0; i < n.seq.size(); ++i)
            if (!walk_slot(n, static_cast<int64_t>(i), path, each, end)) return false;
        // Told only after the fields that were read have been listed; the instances are then left
        // out, as the listing ends here.
        if (!n.error.empty()) {
            end = {false, n.error_at, n.error};
            return false;
        }
        for (size_t i = 0; i < n.inst.size(); ++i) {
            const FieldDef& d = n.type->instances[i];
            Slot* sl;
            try {
                sl = &instance(n, i);
            } catch (const Stop& e) {
                end = {false, e.at ? e.at : n.start, d.id + ": " + e.why};
                return false;
            }
            if (d.value) {
                if (sl->error.empty()) emit(value_entry(n, *sl, path), each);
                continue;
            }
            // Lists the elements that fitted first, and only then reports the error that stopped
            // the instance.
            if (!walk_slot(n, -1 - static_cast<int64_t>(i), path, each, end)) return false;
            if (!sl->error.empty()) {
                end = {false, sl->error_at, sl->error};
                return false;
            }
        }
        return true;
    }

    bool walk_slot(Node& n, int64_t key, const std::string& path,
                   const std::function<void(const FieldEntry&)>& each, StructureEnd& end) {
        const Slot& sl = slot_of(n, key);
        if (!sl.present) return true;
        for (uint64_t k = 0; k < sl.count; ++k) {
            if (sl.def->kind != FieldKind::user) {
                emit(leaf_entry(n, sl, k, path), each);
                continue;
            }
            // Elements are made for the walk and let go, so that a long list costs no memory.
            auto it = n.kids.find({key, k});
            // Uses the node an earlier question has kept, or else makes one that dies at the end
            // of this turn with all that was read inside it.
            std::unique_ptr<Node> own;
            Node* c;
            if (it != n.kids.end()) {
                c = it->second.get();
            } else {
                own = element_node(n, sl, k);
                c = own.get();
            }
            if (!walk(*c, path_of(path, sl, k), each, end)) return false;
        }
        return true;
    }
};

// Runs one question with a fresh budget, dropping the decoded tree first when it grew
// large; a bound met is kept as the structure's problem.
template <typename F> auto ask(Structure& s, F f) -> decltype(f(std::declval<Eval&>())) {
    if (!s.nodes) s.nodes = std::make_shared<StructureNodes>();
    StructureNodes& st = *s.nodes;
    // Done between questions, not during one, when steps and values point into the tree. The next
    // call of root starts it again.
    if (st.made > 100000) {
        st.root.reset();
        st.made = 0;
    }
    st.work = 0;
    Eval ev{s, st};
    s.problem.clear();
    try {
        return f(ev);
    } catch (const Stop& e) {
        s.problem = e.why;
        // A bound that was met gives an empty optional or false; the caller tells it from a plain
        // "none" by s.problem, which is cleared before each question.
        return {};
    }
}

} // namespace

Structure make_structure(const Template& t, ByteSource source, uint64_t base) {
    Structure s;
    // Keeps the address of t, so the template must outlive the structure. The nodes are held by a
    // shared pointer, so a copy of the structure shares the tree.
    s.tmpl = &t;
    s.source = std::move(source);
    s.base = base;
    s.nodes = std::make_shared<StructureNodes>();
    return s;
}

std::optional<FieldEntry> field_at(Structure& s, uint64_t offset) {
    return ask(s, [&](Eval& ev) { return ev.find(ev.root(), offset, s.tmpl->id); });
}

std::optional<FieldTarget> position_from_field(Structure& s, uint64_t offset) {
    return ask(s, [&](Eval& ev) { return ev.target_of(ev.root(), offset, s.tmpl->id); });
}

std::optional<uint64_t> next_field_start(Structure& s, uint64_t offset) {
    // There is no byte after the last offset; adding 1 would wrap to 0 and find the first field
    // instead.
    if (offset == UINT64_MAX) return std::nullopt;
    return ask(s, [&](Eval& ev) { return ev.first_from(ev.root(), offset + 1); });
}

std::optional<uint64_t> previous_field_start(Structure& s, uint64_t offset) {
    const auto here = field_at(s, offset);
    // Goes back from the start of the field that holds offset: at 105 in a field from 104 to 108,
    // y is 104, so the answer is the field before and not this one.
    const uint64_t y = here ? here->offset : offset;
    return ask(s, [&](Eval& ev) { return ev.last_before(ev.root(), y); });
}

StructureEnd list_fields(Structure& s, const std::function<void(const FieldEntry&)>& each,
                         uint64_t max_fields) {
    StructureEnd end;
    if (!s.nodes) s.nodes = std::make_shared<StructureNodes>();
    // Set here because ask resets only the work; listed would otherwise go on from the last
    // listing.
    s.nodes->listed = 0;
    s.nodes->list_max = max_fields;
    const bool ok = ask(s, [&](Eval& ev) { return ev.walk(ev.root(), s.tmpl->id, each, end); });
    // walk fills end where reading stopped. A bound met on the way leaves it empty, so the reason
    // comes from s.problem, with the structure's base as the place.
    if (!ok && end.why.empty()) end = {false, s.base, s.problem};
    return end;
}

// Drops all that was read, so that the next question reads the source afresh; the template, source
// and base stay.
void forget_bytes(Structure& s) {
    if (!s.nodes) return;
    s.nodes->root.reset();
    s.nodes->made = 0;
}
