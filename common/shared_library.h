// A shared library opened by its soname when it is first needed, not at start-up: the
// decoder's and the digests' libraries cost resident memory that most sessions never use.
#pragma once

#include <string>

// The library's handle, or nullptr with *why set to "cannot load SONAME: REASON".
// QUILLMOR_TEST_UNLOADABLE, for the tests only, names a soname taken as missing.
void* open_library(const char* soname, std::string* why);

// The function name of the opened library, or nullptr with *why set as above.
void* library_function(void* handle, const char* soname, const char* name, std::string* why);

// Sets *function to the library's function name, once the library opened and every function
// before it was found (*why still empty); leaves it nullptr otherwise.
template <typename F>
void find_function(void* library, const char* soname, const char* name, F* function,
                   std::string* why) {
    if (library != nullptr && why->empty())
        *function = reinterpret_cast<F>(library_function(library, soname, name, why));
}
