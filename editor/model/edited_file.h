// The file being edited: opened by name for update or else read-only, and taken into
// the record with its access mark, name and size. It knows nothing of the window.
#pragma once

// Opens ed.file.path for update, else read-only, and takes it as the file being
// edited. Returns false, with *reason saying why, when it cannot be opened at all.
bool open_edited_file(const char** reason);

// Makes fd, opened from path with access_mark (' ' for update, '*' read-only), the
// file being edited: its name and size are taken. The caller closes the old one.
void take_edited_file(int fd, char access_mark, const char* path);

// Closes the file being edited; none is then.
void close_edited_file();

// True once per file opened read-only, for the first change typed into it.
bool first_change_of_read_only();
