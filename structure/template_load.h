// Reads a template from the text of a .ksy file (YAML, through yaml-cpp) into the
// structure template_model.h describes, checking that it keeps to the subset this
// program reads. Knows nothing of files' bytes, the screen or the built-ins.
#pragma once

#include "template_model.h"

#include <memory>
#include <string>
#include <string_view>

struct TemplateLoad {
    std::unique_ptr<Template> tmpl; // null when refused
    std::string error;              // "FILE:LINE:COLUMN: what", when refused
};

// Loads one template; file names it in messages. Anything outside the subset, or a
// text that is not YAML at all, is refused with where it stands and what it is.
TemplateLoad load_template(std::string_view text, const std::string& file);
