// The templates a program knows: the built-ins (their .ksy text is compiled into the
// program, so that nothing needs installing to find them), then the user's own, each
// known by its meta/id; a user's template of a built-in's id takes its place.
#pragma once

#include "template_model.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct BuiltinTemplateText {
    const char* name; // the file's name without .ksy
    const char* text; // the file's text
};
extern const BuiltinTemplateText builtin_template_texts[];
extern const size_t builtin_template_count;

struct TemplateLibrary {
    std::vector<std::unique_ptr<Template>> templates; // in the order they were added
};

// The built-ins, loaded from the text compiled in.
TemplateLibrary builtin_library();

// Adds more's templates, in their order, each in the place of lib's of the same id.
void add_templates(TemplateLibrary& lib, TemplateLibrary&& more);

// Adds the template of a .ksy file; returns the refusal ("FILE:LINE:COLUMN: what", or
// why the file cannot be read), empty when it was added.
std::string add_template_file(TemplateLibrary& lib, const std::string& path);

// Adds every .ksy of a folder, in name order; returns the refusals. A missing folder
// adds nothing and says nothing.
std::vector<std::string> add_template_folder(TemplateLibrary& lib, const std::string& dir);

// Where the user's templates are: $XDG_CONFIG_HOME/quillmor/templates, with ~/.config
// when XDG_CONFIG_HOME is unset or empty; empty when neither it nor HOME is set.
std::string user_template_folder();

const Template* find_template(const TemplateLibrary& lib, std::string_view id);

// The ids, in order, blank-separated, as a prompt lists them.
std::string template_names(const TemplateLibrary& lib);
