/*
 * Gives the structure tests their inputs and a flat view of the results. Bytes in memory become a
 * ByteSource, a template comes from text or from the built-in library, and fields_of joins the
 * two, listing the fields both by path and in order. Failed lookups are reported to gtest and
 * still return an object, so the calling test runs on.
 */
#include "structure_fixture.h"

#include "template_library.h"

#include <cstring>
#include <gtest/gtest.h>

ByteSource bytes_source(const std::vector<uint8_t>& bytes) {
    ByteSource s;
    s.length = bytes.size();
    // Only a pointer is kept, so later edits to the vector reach the reader, but length stays as
    // it was here.
    const std::vector<uint8_t>* b = &bytes;
    s.read = [b](uint64_t offset, uint8_t* to, size_t n) -> size_t {
        // Must come before the subtraction below, which would wrap for an offset past the end.
        if (offset >= b->size()) return 0;
        const size_t take = std::min<uint64_t>(n, b->size() - offset);
        memcpy(to, b->data() + offset, take);
        return take;
    };
    return s;
}

std::unique_ptr<Template> template_of(const std::string& text) {
    TemplateLoad l = load_template(text, "test.ksy");
    EXPECT_TRUE(l.tmpl) << l.error;
    return std::move(l.tmpl);
}

const Template& builtin(const std::string& id) {
    // Static because the returned reference points into it.
    static const TemplateLibrary lib = builtin_library();
    const Template* t = find_template(lib, id);
    if (!t) {
        ADD_FAILURE() << "no built-in " << id;
        static Template none;
        return none;
    }
    return *t;
}

const FieldEntry& FieldList::at(const std::string& path) const {
    auto it = by_path.find(path);
    if (it == by_path.end()) {
        ADD_FAILURE() << "no field " << path;
        static const FieldEntry none;
        return none;
    }
    return it->second;
}

FieldList fields_of(const Template& t, const std::vector<uint8_t>& bytes, uint64_t base) {
    Structure s = make_structure(t, bytes_source(bytes), base);
    FieldList out;
    out.end = list_fields(s, [&](const FieldEntry& e) {
        out.by_path[e.path] = e;
        out.in_order.push_back(e);
    });
    return out;
}

uint64_t number_of(const std::string& value) {
    return strtoull(value.c_str(), nullptr, 10);
}
