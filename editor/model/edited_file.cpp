#include "edited_file.h"

#include "editor_state.h"
#include "file_io.h"
#include "jump_history.h"
#include "range_write.h"
#include "write_history.h"

#include <cstring>

bool open_edited_file(const char** reason) {
    char mark = ' ';
    int fd = open_edit_file(ed.file.path, &mark, reason);
    if (fd < 0) return false;
    take_edited_file(fd, mark, ed.file.path);
    return true;
}

void take_edited_file(int fd, char access_mark, const char* path) {
    ed.file.fd = fd;
    ed.file.access_mark = access_mark;
    ed.file.read_only_told = 0;
    if (path != ed.file.path) strcpy(ed.file.path, path); // the caller checked its length
    make_display_name();
    ed.file.size = file_length(fd);
    FileIdentity id = file_identity(fd);
    ed.file.device = id.device;
    ed.file.inode = id.inode;
    drop_mark(); // a mark, the jumps and the writes to undo belong to the file they were made in
    forget_jumps();
    forget_past_writes();
}

void close_edited_file() {
    close_file(ed.file.fd);
    ed.file.fd = -1;
}

bool first_change_of_read_only() {
    if (ed.file.access_mark != '*' || ed.file.read_only_told) return false;
    ed.file.read_only_told = 1;
    return true;
}
