// The .ksy loader: yaml-cpp reads the YAML, this file walks the keys it knows, in two
// passes (the types' names first, so that a field may name a type declared later), and
// refuses every other key with the construct's name and its place.
#include "template_load.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

namespace {

// The template's root is declared at depth 0, so 32 levels below it pass. declare() checks this,
// which also bounds the recursion of define() and settle_sizes() over the same types.
constexpr int type_depth_max = 32;      // types declared inside types
// Counted as the nodes are walked, so a YAML alias counts again each time it is reached, and a
// short text can't unfold into an endless template.
constexpr int definitions_max = 100000; // fields, types and enum values in one template

// What is thrown to give up on a template. The mark counts lines and columns from 0; load_template
// turns it into the place shown to the user.
struct Refusal {
    YAML::Mark mark;
    std::string what;
};

// Serves a single load. meta() must run first, because the byte order and encoding it stores
// decide how later fields are read; then declare() makes the types and enums that define() points
// its fields at.
struct Loader {
    std::string file;
    std::string default_encoding = "UTF-8";
    bool has_endian = false;
    bool big_endian = false;
    bool endian_switch = false; // meta/endian is chosen by the data
    int definitions = 0;

    // Throwing abandons the whole load from any depth. Being noreturn, it may also end a function
    // that has to return a value, as in integer().
    [[noreturn]] static void refuse(const YAML::Node& at, const std::string& what) {
        throw Refusal{at.Mark(), what};
    }
    void count(const YAML::Node& at) {
        if (++definitions > definitions_max) refuse(at, "too many definitions");
    }
    static std::string scalar(const YAML::Node& n, const std::string& key) {
        // A key written with nothing after it is null in YAML, not a scalar, so it is refused here
        // too.
        if (!n.IsScalar()) refuse(n, key + " must be a single value");
        return n.Scalar();
    }
    static bool is_identifier(const std::string& s) {
        // Requiring a letter first keeps the names that start with an underscore, such as _root
        // and _index, free for the expressions.
        if (s.empty() || !std::islower(static_cast<unsigned char>(s[0]))) return false;
        return std::all_of(s.begin(), s.end(), [](char c) {
            return std::islower(static_cast<unsigned char>(c)) ||
                   std::isdigit(static_cast<unsigned char>(c)) || c == '_';
        });
    }
    // The keys of a map, refusing any not in allowed (those in ignored pass unread).
    static void check_keys(const YAML::Node& map, const std::set<std::string>& allowed,
                           const std::string& where) {
        // Only what stands in allowed gets through, so a misspelt key is reported instead of being
        // silently without effect.
        if (!map.IsMap()) refuse(map, where + " must be a map");
        for (const auto& kv : map) {
            if (!kv.first.IsScalar()) refuse(kv.first, "a key of " + where + " is not a name");
            const std::string& k = kv.first.Scalar();
            if (!allowed.count(k))
                refuse(kv.first, k + " (in " + where + ") is not part of the template subset");
        }
    }
    static std::shared_ptr<const Expr> expression(const YAML::Node& n, const std::string& key) {
        const std::string text = scalar(n, key);
        ExprParse p = parse_expr(text);
        if (!p.expr) refuse(n, key + ": " + p.error);
        return p.expr;
    }
    static int64_t integer(const YAML::Node& n, const std::string& key) {
        auto e = expression(n, key);
        if (e->op == ExprOp::number) return e->value;
        // The parser gives -1 as a negation of 1, so that shape is unfolded here. Arithmetic such
        // as 1 + 1 is not worked out and is refused.
        if (e->op == ExprOp::negate && e->args[0].op == ExprOp::number) return -e->args[0].value;
        refuse(n, key + " must be a number");
    }
    std::string encoding(const YAML::Node& n) {
        std::string e = scalar(n, "encoding");
        // The aliases and the known names below are compared in upper case only: utf8 becomes UTF8
        // and then UTF-8. The refusal quotes the spelling in the template.
        std::transform(e.begin(), e.end(), e.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (e == "UTF8") e = "UTF-8";
        if (e == "IBM437") e = "CP437";
        if (e == "LATIN1" || e == "ISO8859-1") e = "ISO-8859-1";
        if (e == "UTF-16-LE") e = "UTF-16LE";
        if (e == "UTF-16-BE") e = "UTF-16BE";
        static const std::set<std::string> known = {"ASCII",    "UTF-8", "UTF-16LE",
                                                    "UTF-16BE", "CP437", "ISO-8859-1"};
        if (!known.count(e)) refuse(n, "encoding " + n.Scalar() + " is not one this program reads");
        return e;
    }

    void meta(const YAML::Node& m, Template& t) {
        // The keys from file-extension on are accepted without effect.
        check_keys(m,
                   {"id", "title", "endian", "encoding", "file-extension", "license", "ks-version",
                    "xref", "tags", "application", "doc"},
                   "meta");
        if (!m["id"]) refuse(m, "meta has no id");
        t.id = scalar(m["id"], "meta/id");
        if (!is_identifier(t.id))
            refuse(m["id"], "meta/id must be lower-case letters, digits and _");
        if (m["title"]) t.title = scalar(m["title"], "meta/title");
        if (m["encoding"]) default_encoding = encoding(m["encoding"]);
        if (m["endian"]) {
            const YAML::Node e = m["endian"];
            // Set for a switch as well, so that u4 without an ending is accepted when the data
            // chooses the order.
            has_endian = true;
            if (e.IsMap()) {
                check_keys(e, {"switch-on", "cases"}, "meta/endian");
                if (!e["switch-on"] || !e["cases"] || !e["cases"].IsMap())
                    refuse(e, "meta/endian needs switch-on and a map of cases");
                // big_endian stays false in this case and says nothing; number_type marks the
                // fields with runtime_order instead.
                endian_switch = true;
                t.endian_on = expression(e["switch-on"], "switch-on");
                for (const auto& kv : e["cases"]) {
                    const std::string v = scalar(kv.second, "an endian case");
                    if (v != "le" && v != "be")
                        refuse(kv.second, "an endian case must be le or be");
                    // The flag is true for big-endian, and the cases keep the order of the
                    // template.
                    t.endian_cases.push_back({expression(kv.first, "a case"), v == "be"});
                }
                return;
            }
            if (!e.IsScalar() || (e.Scalar() != "le" && e.Scalar() != "be"))
                refuse(e, "endian must be le or be");
            big_endian = e.Scalar() == "be";
        }
    }

    // First pass: the types and enums of a type, by name, before any field is read.
    void declare(const YAML::Node& spec, TypeDef& type, int depth) {
        // Tested on entry, before anything of this level is read.
        if (depth > type_depth_max) refuse(spec, "types nested too deep");
        if (const YAML::Node enums = spec["enums"]) {
            if (!enums.IsMap()) refuse(enums, "enums must be a map");
            for (const auto& kv : enums) {
                const std::string name = scalar(kv.first, "an enum's name");
                if (!is_identifier(name)) refuse(kv.first, "enum name " + name + " is not a name");
                EnumDef& e = type.enums[name];
                e.name = name;
                if (!kv.second.IsMap()) refuse(kv.second, "enum " + name + " must be a map");
                for (const auto& v : kv.second) {
                    count(v.first);
                    const int64_t number = integer(v.first, "enum value");
                    std::string label;
                    if (v.second.IsMap()) {
                        check_keys(v.second, {"id", "doc", "doc-ref", "-orig-id"}, "enum value");
                        if (!v.second["id"]) refuse(v.second, "enum value has no id");
                        label = scalar(v.second["id"], "enum value's id");
                    } else {
                        label = scalar(v.second, "enum value's name");
                    }
                    // Entries are keyed by the number, not its spelling: 16 and 0x10 are one
                    // entry, and the later label stays.
                    e.names[number] = label;
                }
            }
        }
        if (const YAML::Node types = spec["types"]) {
            if (!types.IsMap()) refuse(types, "types must be a map");
            for (const auto& kv : types) {
                count(kv.first);
                const std::string name = scalar(kv.first, "a type's name");
                if (!is_identifier(name)) refuse(kv.first, "type name " + name + " is not a name");
                check_keys(kv.second,
                           {"seq", "types", "enums", "instances", "doc", "doc-ref", "meta"},
                           "type " + name);
                // meta is among the allowed keys above only so that it gets this clearer refusal.
                if (kv.second["meta"])
                    refuse(kv.second["meta"],
                           "meta inside a type is not part of the template subset");
                auto sub = std::make_unique<TypeDef>();
                sub->name = name;
                // Names are looked up outwards through this link. Each type has its own
                // allocation, so its address holds when it moves into the map below, and the links
                // of the types inside it stay right.
                sub->outer = &type;
                declare(kv.second, *sub, depth + 1);
                type.types[name] = std::move(sub);
            }
        }
    }

    // The nearest declaration wins, so an inner type hides an outer one of the same name. The
    // search reaches the types around from, which lets a type name itself or its siblings.
    static const TypeDef* find_type(const TypeDef& from, const std::string& name) {
        for (const TypeDef* t = &from; t; t = t->outer) {
            auto it = t->types.find(name);
            if (it != t->types.end()) return it->second.get();
        }
        return nullptr;
    }
    // Gives the address of an entry in the map, which fields keep, so enums must not be removed
    // once define() has started.
    static const EnumDef* find_enum(const TypeDef& from, const std::string& name) {
        for (const TypeDef* t = &from; t; t = t->outer) {
            auto it = t->enums.find(name);
            if (it != t->enums.end()) return &it->second;
        }
        return nullptr;
    }

    // Second pass: the fields of a type and of every type inside it.
    void define(const YAML::Node& spec, TypeDef& type) {
        if (const YAML::Node seq = spec["seq"]) {
            if (!seq.IsSequence()) refuse(seq, "seq must be a list");
            std::set<std::string> ids;
            for (const YAML::Node& f : seq) {
                count(f);
                type.seq.push_back(field(f, type, false));
                // Ids must differ within one seq; the same id in another type is no conflict.
                // field() has already made sure that the id is there.
                if (!ids.insert(type.seq.back().id).second)
                    refuse(f["id"], "id " + type.seq.back().id + " used twice");
            }
        }
        if (const YAML::Node inst = spec["instances"]) {
            if (!inst.IsMap()) refuse(inst, "instances must be a map");
            for (const auto& kv : inst) {
                count(kv.first);
                FieldDef d = field(kv.second, type, true);
                // An instance is named by its key in the map, so field() leaves the id empty and
                // it is filled in here.
                d.id = scalar(kv.first, "an instance's name");
                if (!is_identifier(d.id))
                    refuse(kv.first, "instance name " + d.id + " is not a name");
                // Replaces the place field() noted, which is that of the instance's body, with
                // that of its name. The loader's marks start at 0, the template's at 1.
                d.mark = {kv.first.Mark().line + 1, kv.first.Mark().column + 1};
                type.instances.push_back(std::move(d));
            }
        }
        // The lookup can't miss, as declare() made an entry for every name here. Fields may
        // already point at these types before their own fields are filled in.
        if (const YAML::Node types = spec["types"])
            for (const auto& kv : types) define(kv.second, *type.types.at(kv.first.Scalar()));
    }

    // Expects a name that is_number_type accepted, so the second character is a digit and the rest
    // is empty, le or be. From u4le come an unsigned kind, width 4 and little-endian.
    void number_type(FieldDef& d, const std::string& t, const YAML::Node& at) {
        const char k = t[0];
        d.kind = k == 'u'   ? FieldKind::unsigned_int
                 : k == 's' ? FieldKind::signed_int
                            : FieldKind::float_num;
        d.width = t[1] - '0';
        const std::string order = t.substr(2);
        if (d.width == 1) {
            // One byte has no order, so u1le is refused.
            if (!order.empty()) refuse(at, "type " + t + " is not one this program reads");
        } else if (order.empty()) {
            if (!has_endian) refuse(at, "type " + t + " needs meta/endian or a le/be ending");
            d.big_endian = big_endian;
            d.runtime_order = endian_switch;
        } else {
            d.big_endian = order == "be";
        }
        d.type_name = t.substr(0, 2);
        // The shown name spells out the order that applies, so u4 under endian be becomes u4be.
        // When the data decides, it stays u4.
        if (d.width != 1 && !d.runtime_order) d.type_name += d.big_endian ? "be" : "le";
    }

    static bool is_number_type(const std::string& t) {
        // The length is checked first so that the characters read below exist. Names such as u3 or
        // f2 fail the width test and may still be a declared type's.
        if (t.size() != 2 && t.size() != 4) return false;
        if (t[0] != 'u' && t[0] != 's' && t[0] != 'f') return false;
        const bool ints = t[0] != 'f';
        const char w = t[1];
        if (!(ints ? (w == '1' || w == '2' || w == '4' || w == '8') : (w == '4' || w == '8')))
            return false;
        return t.size() == 2 || t.substr(2) == "le" || t.substr(2) == "be";
    }

    void contents(FieldDef& d, const YAML::Node& c) {
        d.has_contents = true;
        auto add = [&](const YAML::Node& item) {
            const std::string s = scalar(item, "contents");
            ExprParse p = parse_expr(s);
            // yaml-cpp tags quoted scalars with "!", which tells text from numbers: in a list,
            // 0x50 is one byte of that value, while "3" in quotes is the character 3, byte 0x33.
            if (p.expr && p.expr->op == ExprOp::number && item.Tag() != "!") {
                if (p.expr->value < 0 || p.expr->value > 255)
                    refuse(item, "contents: a byte must be 0 to 255");
                d.contents.push_back(static_cast<uint8_t>(p.expr->value));
            } else {
                d.contents.insert(d.contents.end(), s.begin(), s.end());
            }
        };
        if (c.IsSequence()) {
            for (const YAML::Node& item : c) add(item);
        } else if (c.IsScalar()) {
            // Outside a list the value is always text, even when it looks like a number: contents:
            // 80 means the two characters 8 and 0.
            d.contents.insert(d.contents.end(), c.Scalar().begin(), c.Scalar().end());
        } else {
            refuse(c, "contents must be a string or a list");
        }
    }

    void set_type(FieldDef& d, const YAML::Node& tn, const YAML::Node& f, const TypeDef& in) {
        if (!tn.IsScalar()) refuse(tn, "a type must be a name");
        const std::string t = tn.Scalar();
        // Built-in names are tried before declared ones, so a declared type called u4 or str is
        // never reached from a field.
        if (is_number_type(t)) {
            number_type(d, t, tn);
        } else if (t == "str" || t == "strz") {
            d.kind = t == "str" ? FieldKind::str : FieldKind::strz;
            d.type_name = t;
            // f is the whole field, also for a case of a switch, so all cases share its encoding.
            // Without one, the encoding from meta applies, or UTF-8.
            d.encoding = f["encoding"] ? encoding(f["encoding"]) : default_encoding;
            if (d.kind == FieldKind::str && !d.size && !d.size_eos)
                refuse(f, "a str field needs size or size-eos");
        } else if (const TypeDef* u = find_type(in, t)) {
            d.kind = FieldKind::user;
            // A pointer, not a copy: the type may still be empty now and is filled in later in the
            // second pass. It may also be the type that holds this field.
            d.user = u;
            d.type_name = t;
        } else if (t.find("::") != std::string::npos || t.find('(') != std::string::npos ||
                   t.find('.') != std::string::npos) {
            refuse(tn, "type " + t + " (a path or parameters) is not part of the template subset");
        } else if (t[0] == 'b' && t.size() > 1 && std::isdigit(static_cast<unsigned char>(t[1]))) {
            refuse(tn, "bit-sized type " + t + " is not part of the template subset");
        } else {
            refuse(tn, "unknown type " + t);
        }
    }

    FieldDef field(const YAML::Node& f, const TypeDef& in, bool instance) {
        static const std::set<std::string> seq_keys = {
            "id",          "type",         "size", "size-eos", "encoding", "contents", "repeat",
            "repeat-expr", "repeat-until", "if",   "enum",     "doc",      "doc-ref",  "-orig-id"};
        std::set<std::string> keys = seq_keys;
        // An instance gets its name from the map, and only an instance may have pos or value.
        if (instance) {
            keys.erase("id");
            keys.insert({"pos", "value"});
        }
        check_keys(f, keys, instance ? "an instance" : "a seq field");
        FieldDef d;
        d.mark = {f.Mark().line + 1, f.Mark().column + 1};
        if (!instance) {
            if (!f["id"]) refuse(f, "a seq field has no id");
            d.id = scalar(f["id"], "id");
            if (!is_identifier(d.id)) refuse(f["id"], "id " + d.id + " is not a name");
        }
        if (f["value"]) {
            // f.size() counts the keys, so value may stand alone, with doc or enum, or with both.
            // Anything else, such as if or doc-ref, is refused.
            if (f.size() != 1 && !(f.size() == 2 && (f["doc"] || f["enum"])) &&
                !(f.size() == 3 && f["doc"] && f["enum"]))
                refuse(f, "a value instance takes no other key than doc and enum");
            d.value = expression(f["value"], "value");
            d.type_name = "value";
            if (f["enum"]) d.enum_def = enum_named(f["enum"], in);
            // A computed value takes no bytes, so the checks on type and size below don't apply to
            // it.
            return d;
        }
        // seq fields follow one another, but an instance stands outside that order and has to say
        // where it is.
        if (instance && !f["pos"]) refuse(f, "an instance needs pos or value");
        if (f["pos"]) d.pos = expression(f["pos"], "pos");
        // Size has to be read before the type, since set_type refuses a str without one and the
        // cases of a switch copy it.
        if (f["size"]) d.size = expression(f["size"], "size");
        if (f["size-eos"]) {
            const std::string v = scalar(f["size-eos"], "size-eos");
            if (v != "true" && v != "false")
                refuse(f["size-eos"], "size-eos must be true or false");
            d.size_eos = v == "true";
        }
        if (f["contents"]) contents(d, f["contents"]);
        if (f["if"]) d.if_expr = expression(f["if"], "if");
        if (f["type"] && f["type"].IsMap()) {
            const YAML::Node sw = f["type"];
            check_keys(sw, {"switch-on", "cases"}, "type");
            if (!sw["switch-on"] || !sw["cases"] || !sw["cases"].IsMap())
                refuse(sw, "type: switch-on needs switch-on and a map of cases");
            d.switch_on = expression(sw["switch-on"], "switch-on");
            d.type_name = "switch";
            for (const auto& kv : sw["cases"]) {
                count(kv.first);
                FieldCase c;
                const std::string key = scalar(kv.first, "a case");
                // The key _ is the default case and is marked by a null key, so code that compares
                // keys has to test for it.
                if (key != "_") c.key = expression(kv.first, "a case");
                // The case starts as a copy of what is read so far: position, size, contents and
                // condition. Repeat is read later and copied in at the end.
                c.field = d;
                set_type(c.field, kv.second, f, in);
                d.cases.push_back(std::move(c));
            }
        } else if (f["type"]) {
            set_type(d, f["type"], f, in);
        } else {
            d.kind = FieldKind::bytes;
            d.type_name = "bytes";
            // Without a size, contents sets its own: four bytes give the literal 4. A literal also
            // lets fixed_field_size treat the field as fixed.
            if (d.has_contents && !d.size) {
                Expr n;
                n.value = static_cast<int64_t>(d.contents.size());
                d.size = std::make_shared<const Expr>(n);
            }
            if (!d.size && !d.size_eos)
                refuse(f, "a field of bytes needs size, size-eos or contents");
        }
        if (f["encoding"] && d.kind != FieldKind::str && d.kind != FieldKind::strz)
            refuse(f["encoding"], "encoding belongs to str and strz fields");
        if (f["enum"]) {
            if (d.switch_on)
                refuse(f["enum"], "enum on a switch-on type is not part of the template subset");
            // A switch is refused just above because its cases could be of different kinds.
            if (d.kind != FieldKind::unsigned_int && d.kind != FieldKind::signed_int)
                refuse(f["enum"], "enum belongs to integer fields");
            d.enum_def = enum_named(f["enum"], in);
        }
        if (d.has_contents && (d.kind != FieldKind::bytes || d.switch_on))
            refuse(f["contents"], "contents belongs to fields of bytes");
        if (f["repeat"]) {
            const std::string r = scalar(f["repeat"], "repeat");
            if (r == "expr") {
                d.repeat = RepeatKind::expr;
                if (!f["repeat-expr"]) refuse(f["repeat"], "repeat: expr needs repeat-expr");
                d.repeat_expr = expression(f["repeat-expr"], "repeat-expr");
            } else if (r == "until") {
                d.repeat = RepeatKind::until;
                if (!f["repeat-until"]) refuse(f["repeat"], "repeat: until needs repeat-until");
                // The same member holds the count for expr and the condition for until; d.repeat
                // tells which.
                d.repeat_expr = expression(f["repeat-until"], "repeat-until");
            } else if (r == "eos") {
                d.repeat = RepeatKind::eos;
            } else {
                refuse(f["repeat"], "repeat must be expr, eos or until");
            }
        }
        // An expression that names _index or _ can give each element another size, and then an
        // element can't be found by multiplying.
        if (d.size) d.size_varies = expr_mentions(*d.size, "_index") || expr_mentions(*d.size, "_");
        // Brings the copies up to date with what was read after they were made. The condition
        // stays on the outer field alone.
        for (FieldCase& c : d.cases) {
            c.field.repeat = d.repeat;
            c.field.repeat_expr = d.repeat_expr;
            c.field.size_varies = d.size_varies;
            c.field.if_expr = nullptr;
        }
        return d;
    }

    // Can point straight at the enum because the first pass has declared them all, including those
    // further down in the template.
    const EnumDef* enum_named(const YAML::Node& n, const TypeDef& in) {
        const std::string name = scalar(n, "enum");
        if (name.find("::") != std::string::npos)
            refuse(n, "enum path " + name + " is not part of the template subset");
        const EnumDef* e = find_enum(in, name);
        if (!e) refuse(n, "unknown enum " + name);
        return e;
    }
};

// The bytes a field takes when they never depend on the data, or none.
std::optional<uint64_t> fixed_field_size(const FieldDef& f, std::set<const TypeDef*>& open);

// Adds up the seq fields: a u4, a u2 and 10 bytes give 16. Instances don't count, since they don't
// lengthen the sequence. One field without a fixed size leaves the whole type without one.
std::optional<uint64_t> fixed_type_size(const TypeDef& t, std::set<const TypeDef*>& open) {
    // open holds the types being measured further up the call. Each is taken out again on the way
    // back, so two neighbouring fields of one type are not mistaken for a type inside itself.
    if (!open.insert(&t).second) return std::nullopt; // a type inside itself
    uint64_t total = 0;
    for (const FieldDef& f : t.seq) {
        auto s = fixed_field_size(f, open);
        // The second test catches a sum that wrapped past 64 bits.
        if (!s || total + *s < total) {
            open.erase(&t);
            return std::nullopt;
        }
        total += *s;
    }
    open.erase(&t);
    return total;
}

std::optional<uint64_t> fixed_field_size(const FieldDef& f, std::set<const TypeDef*>& open) {
    // Each of these makes the length depend on the data or on where the input ends.
    if (f.if_expr || f.size_eos || f.switch_on || f.repeat == RepeatKind::eos ||
        f.repeat == RepeatKind::until)
        return std::nullopt;
    std::optional<uint64_t> one;
    if (f.size) {
        // A given size comes before the type's own: a user type with size 16 takes 16 bytes
        // whatever its fields add up to. Only a literal counts, so 4 * 4 is not treated as fixed.
        if (f.size->op != ExprOp::number || f.size->value < 0) return std::nullopt;
        one = static_cast<uint64_t>(f.size->value);
    } else if (f.kind == FieldKind::user) {
        // Takes the size already settled when there is one. An empty fixed_size can also mean the
        // type has not been measured yet, so it is then worked out here.
        one = f.user->fixed_size ? f.user->fixed_size : fixed_type_size(*f.user, open);
    } else if (f.width > 0) {
        one = static_cast<uint64_t>(f.width);
    }
    if (!one) return std::nullopt;
    if (f.repeat == RepeatKind::none) return one;
    if (f.repeat_expr->op != ExprOp::number || f.repeat_expr->value < 0) return std::nullopt;
    const uint64_t n = static_cast<uint64_t>(f.repeat_expr->value);
    // Dividing first shows whether the product would overflow, and zero elements must skip the
    // division. Four elements of 16 bytes give 64.
    if (n != 0 && *one > UINT64_MAX / n) return std::nullopt;
    return *one * n;
}

// Inner types come first so that the outer one can use their results. It needs every field in
// place, so it runs only after define() has finished the whole tree.
void settle_sizes(TypeDef& t) {
    for (auto& kv : t.types) settle_sizes(*kv.second);
    std::set<const TypeDef*> open;
    t.fixed_size = fixed_type_size(t, open);
}

} // namespace

TemplateLoad load_template(std::string_view text, const std::string& file) {
    TemplateLoad out;
    auto where = [&](const YAML::Mark& m) {
        return file + ":" + std::to_string(m.line + 1) + ":" + std::to_string(m.column + 1) + ": ";
    };
    try {
        const YAML::Node doc = YAML::Load(std::string(text));
        Loader l;
        l.file = file;
        // An empty text loads as a null node and is refused here.
        if (!doc.IsMap()) throw Refusal{doc.Mark(), "a template must be a map with meta and seq"};
        Loader::check_keys(doc, {"meta", "seq", "types", "enums", "instances", "doc", "doc-ref"},
                           "the template");
        if (!doc["meta"]) throw Refusal{doc.Mark(), "the template has no meta"};
        // Made on the heap before anything is declared: outer, user and enum pointers lead into
        // root, and they stay valid because only the unique_ptr moves afterwards. Copying the
        // Template would leave them pointing into the old one.
        auto t = std::make_unique<Template>();
        t->file = file;
        l.meta(doc["meta"], *t);
        t->root.name = t->id;
        l.declare(doc, t->root, 0);
        l.define(doc, t->root);
        settle_sizes(t->root);
        // Handed over last, so any refusal leaves tmpl null and only error filled in.
        out.tmpl = std::move(t);
    } catch (const Refusal& r) {
        out.error = where(r.mark) + r.what;
    } catch (const YAML::Exception& e) {
        // YAML::Exception is itself a std::exception, so it has to be caught first or its place in
        // the file would be lost.
        out.error = where(e.mark) + "not YAML: " + e.msg;
    } catch (const std::exception& e) {
        out.error = file + ": " + e.what();
    }
    return out;
}
