/*
 * Implements the platform layer with dlopen, procfs and stdio; file names and modes go to the
 * system byte for byte.
 */
#include "refhost/file_names.h"
#include "refhost/module_library.h"

#include <cerrno>
#include <cstring>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace refhost::platform {

void* OpenLibrary(const std::string& path, std::string* error) {
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call, and RTLD_LOCAL
    // keeps the module's symbols out of later lookups by other libraries.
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
    // readlink writes no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    return std::string(buffer, static_cast<size_t>(n));
}

char PathSeparator() { return '/'; }

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::FILE* OpenFile(const std::string& path, const char* mode, FileNames names) {
    return names == FileNames::kUtf8 ? OpenFile(path, mode) : std::fopen(path.c_str(), mode);
}

std::string LastFileError() { return std::strerror(errno); }

}  // namespace refhost::platform
