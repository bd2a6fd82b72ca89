#include "refhost/module_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace refhost::platform {

void* OpenLibrary(const std::string& path, std::string* error) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error != nullptr) *error = dlerror();
    return handle;
}

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) {
    if (library != nullptr) dlclose(library);
}

std::string ProgramPath() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    return std::string(buffer, static_cast<size_t>(n));
}

char PathSeparator() { return '/'; }

}  // namespace refhost::platform
