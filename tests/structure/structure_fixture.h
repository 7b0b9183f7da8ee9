// What the templates' tests share: bytes as a ByteSource, a template loaded from text,
// and every field of a structure by its path.
#pragma once

#include "template_eval.h"
#include "template_load.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A ByteSource over bytes that outlive it.
ByteSource bytes_source(const std::vector<uint8_t>& bytes);

// Loads a template that the test expects to load; fails the test otherwise.
std::unique_ptr<Template> template_of(const std::string& text);

// The built-in of that id.
const Template& builtin(const std::string& id);

struct FieldList {
    std::map<std::string, FieldEntry> by_path;
    std::vector<FieldEntry> in_order;
    StructureEnd end;
    const FieldEntry& at(const std::string& path) const; // fails the test when missing
    std::string value(const std::string& path) const { return at(path).value; }
};

FieldList fields_of(const Template& t, const std::vector<uint8_t>& bytes, uint64_t base = 0);

// The number at the front of a value's text ("2048 (800h)" gives 2048).
uint64_t number_of(const std::string& value);
