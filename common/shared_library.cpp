#include "shared_library.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

// dlerror's text without the file name it often begins with, which the message names anyway.
std::string reason(const char* soname, const char* asked) {
    const char* text = dlerror();
    std::string r = text != nullptr ? text : "";
    for (const char* name : {asked, soname}) {
        std::string head = std::string(name) + ": ";
        if (r.compare(0, head.size(), head) == 0) r.erase(0, head.size());
    }
    return r;
}

} // namespace

void* open_library(const char* soname, std::string* why) {
    std::string asked = soname;
    // For the tests only: a name no library has, so that the loader's own reason is told.
    const char* unloadable = getenv("QUILLMOR_TEST_UNLOADABLE");
    if (unloadable != nullptr && strcmp(unloadable, soname) == 0) asked += ".missing";
    void* handle = dlopen(asked.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        *why = std::string("cannot load ") + soname + ": " + reason(soname, asked.c_str());
    return handle;
}

void* library_function(void* handle, const char* soname, const char* name, std::string* why) {
    dlerror();
    void* function = dlsym(handle, name);
    if (function == nullptr)
        *why = std::string("cannot load ") + soname + ": " + reason(soname, soname);
    return function;
}
