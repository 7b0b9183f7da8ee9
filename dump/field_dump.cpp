// The field listing: the template's fields read at their offsets (read_at), one line each.
#include "field_dump.h"

#include "file_io.h"
#include "template_choice.h"
#include "template_eval.h"

#include <cerrno>

namespace {

// Pads with zeros to six digits, so 0x1F gives 00001Fh; a longer offset is written in full.
std::string hex_offset(uint64_t v) {
    char s[24];
    snprintf(s, sizeof s, "%06llXh", static_cast<unsigned long long>(v));
    return s;
}

} // namespace

std::string field_dump_line(const FieldEntry& e) {
    char size[24];
    snprintf(size, sizeof size, "%llXh", static_cast<unsigned long long>(e.size));
    return hex_offset(e.offset) + " " + size + " " + e.path + " " + e.type + " = " + e.value + "\n";
}

FieldDumpEnd dump_fields(int fd, const TemplateLibrary& lib, const FieldDumpOptions& options,
                         FILE* out) {
    FieldDumpEnd end;
    ByteSource source;
    source.length = file_length(fd);
    // Keeps the first read error only, with the place where its bytes stopped: 4 bytes got at
    // offset 100 give 104. The caller of read sees just a short count, so the error is looked up
    // in end afterwards.
    source.read = [fd, &end](uint64_t offset, uint8_t* to, size_t n) -> size_t {
        int error = 0;
        const size_t got = read_at(fd, offset, to, n, &error);
        if (error != 0 && end.read_errno == 0) {
            end.read_errno = error;
            end.offset = offset + got;
        }
        return got;
    };
    std::vector<TemplatePlace> places;
    if (options.name.empty()) {
        places = choose_templates(lib, source, options.start);
        if (places.empty()) {
            end.kind = FieldDumpEnd::no_template;
            end.offset = options.start;
            return end;
        }
    } else {
        const Template* t = find_template(lib, options.name);
        if (!t) {
            end.kind = FieldDumpEnd::unknown_name;
            return end;
        }
        places.push_back({t, options.start});
    }
    for (const TemplatePlace& p : places) {
        Structure s = make_structure(*p.tmpl, source, p.base);
        const StructureEnd e = list_fields(s, [&](const FieldEntry& f) {
            // After a failed write further calls do nothing, so write_errno keeps the first
            // failure.
            if (end.write_errno) return;
            const std::string line = field_dump_line(f);
            // write_errno doubles as the flag for a failed write, so EIO stands in when errno is
            // 0.
            if (fwrite(line.data(), 1, line.size(), out) != line.size())
                end.write_errno = errno ? errno : EIO;
        });
        // fwrite may only have filled the stream's buffer; flushing after each template brings a
        // late failure to light before the next one starts.
        if (fflush(out) != 0 && !end.write_errno) end.write_errno = errno ? errno : EIO;
        if (end.write_errno) {
            end.kind = FieldDumpEnd::write_failed;
            return end;
        }
        // Asked before e.whole, since a failed read also gives a short count and could otherwise
        // be reported as a structure that ended.
        if (end.read_errno) {
            end.kind = FieldDumpEnd::read_failed;
            return end;
        }
        if (!e.whole) {
            end.kind = FieldDumpEnd::ended;
            end.offset = e.offset;
            end.why = e.why;
            end.tmpl = p.tmpl->id;
            return end;
        }
    }
    return end;
}
