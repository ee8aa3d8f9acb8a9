#include "runner/shell/shared_library.h"

#include <dlfcn.h>

void* openLibrary(const std::string& path) {
    // A bare name would send dlopen through the system search path; ours are files.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    return ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* librarySymbol(void* library, const char* name) { return library ? ::dlsym(library, name) : nullptr; }

void closeLibrary(void* library) {
    if (library) ::dlclose(library);
}
