// quillmor d --fields: every field of a template applied to a file, one a line, as
// "OFFSET SIZEh PATH TYPE = VALUE" (the offset in the editor's hex form, the value as
// the field view shows it). It reads and writes, and tells how it ended; the program's
// entry chooses the messages and the exit status.
#pragma once

#include "template_eval.h"
#include "template_library.h"

#include <cstdint>
#include <cstdio>
#include <string>

struct FieldDumpOptions {
    std::string name;   // the template's id (--fields=NAME); empty: the automatic choice
    uint64_t start = 0; // where it is applied (-s), or where the choice looks
};

struct FieldDumpEnd {
    enum Kind {
        whole,        // every field was written
        ended,        // the structure stopped at offset, for why (the file ends there, ...)
        no_template,  // no template applies at start
        unknown_name, // no template has the id asked for
        read_failed,  // reading the file failed at offset with read_errno
        write_failed, // writing failed with write_errno
    } kind = whole;
    uint64_t offset = 0;
    std::string why;
    std::string tmpl; // the template that ended
    int read_errno = 0;
    int write_errno = 0;
};

// The line of one field.
std::string field_dump_line(const FieldEntry& e);

// Writes the fields of the file open as fd to out.
FieldDumpEnd dump_fields(int fd, const TemplateLibrary& lib, const FieldDumpOptions& options,
                         FILE* out);
