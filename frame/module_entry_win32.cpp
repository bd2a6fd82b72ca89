// The loader's notification: the module handle is kept on every call,
// whatever the reason, and the call always succeeds.
#include "frame/module_handle.h"

#include <windows.h>

// The statically linked C++ runtime's own release hook: it frees the pool it
// keeps for exceptions thrown when memory is short (18,944 bytes with 32-bit
// pointers), which it allocates when the module loads and never gives back
// by itself.
namespace __gnu_cxx {
void __freeres() noexcept;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    bmp::SetModuleHandle(instance);
    // Unloaded by FreeLibrary (reserved is null; at process exit it is not):
    // the process goes on, and would keep the pool of every load.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) __gnu_cxx::__freeres();
    return TRUE;
}
