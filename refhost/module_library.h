// The module as a host sees it: a shared library found by path, used only
// through its five exported entry points.
#pragma once

#include "host/module_exports.h"

#include <memory>
#include <string>

namespace refhost {

class ModuleLibrary {
public:
    // Null, with a reason in *error, when the library cannot be loaded or
    // lacks one of the entry points.
    static std::unique_ptr<ModuleLibrary> Load(const std::string& path, std::string* error);
    // The module built beside the running program (bmpcodec.dll or libbmpcodec.so).
    static std::string DefaultPath();
    // The folder of the running program.
    static std::string ProgramFolder();
    static const char* FileName();

    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    const std::string& path() const { return path_; }
    void* nativeHandle() const { return handle_; }

    DllGetClassFormFn GetClassForm = nullptr;
    DllGetClassInfoFn GetClassInfo = nullptr;
    DllGetInterfaceFn GetInterface = nullptr;
    DllGetClassObjectFn GetClassObject = nullptr;
    DllCanUnloadNowFn CanUnloadNow = nullptr;

private:
    ModuleLibrary(std::string path, void* handle) : path_(std::move(path)), handle_(handle) {}

    std::string path_;
    void* handle_;
};

// Platform layer: loading, symbol lookup and the program's own path.
namespace platform {
void* OpenLibrary(const std::string& path, std::string* error);
void* FindSymbol(void* library, const char* name);
void CloseLibrary(void* library);
std::string ProgramPath();
char PathSeparator();
}  // namespace platform

}  // namespace refhost
