// The field view's text: the cursor's byte and the field that holds it, as the row under
// the prompt shows it ("@0001C6h mbr.partitions[0].lba_start u4le = 2048 (800h)"), or what
// stands there when no field does. A pure formatter: it is handed the field found (or
// none) and knows nothing of templates, files or the cursor; the text is CP437 for the
// screen, the value cut to fit the row.
#pragma once

#include "template_eval.h"

#include <cstddef>
#include <cstdint>

constexpr size_t field_row_width = 80;

enum class FieldRowCase : uint8_t {
    field,       // f holds the byte
    no_field,    // a template applies, but none of its fields holds the byte
    no_template, // no template is applied
    refused,     // the template stopped at a bound: why says which
};

// Writes the row's text into out, NUL-ended; returns its length.
size_t format_field_row(FieldRowCase what, uint64_t offset, const FieldEntry* f, const char* why,
                        char out[field_row_width + 1]);
