/*
 * Opens the codec module, looks up its exports and keeps them as function pointers, and works out
 * the default path beside the running program. The object owns the library handle, so those
 * pointers may be called only while it lives.
 */
#include "refhost/module_library.h"

namespace refhost {
namespace {

template <class Fn>
bool Resolve(void* library, const char* name, Fn& fn, std::string* error) {
    void* symbol = platform::FindSymbol(library, name);
    if (symbol == nullptr) {
        if (error != nullptr) *error = std::string("the module does not export ") + name;
        return false;
    }
    fn = reinterpret_cast<Fn>(symbol);
    return true;
}

}  // namespace

std::unique_ptr<ModuleLibrary> ModuleLibrary::Load(const std::string& path, std::string* error) {
    void* handle = platform::OpenLibrary(path, error);
    if (handle == nullptr) return nullptr;
    // Owns the handle from here on, so the early return for a missing export also closes the
    // library.
    std::unique_ptr<ModuleLibrary> module(new ModuleLibrary(path, handle));
    // The chain stops at the first missing export, which is the one the error names.
    if (!Resolve(handle, "DllGetClassForm", module->GetClassForm, error) ||
        !Resolve(handle, "DllGetClassInfo", module->GetClassInfo, error) ||
        !Resolve(handle, "DllGetInterface", module->GetInterface, error) ||
        !Resolve(handle, "DllGetClassObject", module->GetClassObject, error) ||
        !Resolve(handle, "DllCanUnloadNow", module->CanUnloadNow, error))
        return nullptr;
    return module;
}

ModuleLibrary::~ModuleLibrary() { platform::CloseLibrary(handle_); }

const char* ModuleLibrary::FileName() {
#if defined(_WIN32)
    return "bmpcodec.dll";
#else
    return "libbmpcodec.so";
#endif
}

std::string ModuleLibrary::ProgramFolder() {
    std::string program = platform::ProgramPath();
    size_t cut = program.find_last_of(platform::PathSeparator());
    // With "/" as separator, "/opt/t/run" gives "/opt/t", and a bare "run" gives ".".
    return cut == std::string::npos ? std::string(".") : program.substr(0, cut);
}

std::string ModuleLibrary::DefaultPath() {
    return ProgramFolder() + platform::PathSeparator() + FileName();
}

}  // namespace refhost
