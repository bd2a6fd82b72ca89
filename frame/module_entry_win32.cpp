// The loader's notification: the module handle is kept on every call,
// whatever the reason, and the call always succeeds.
#include "frame/module_handle.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    bmp::SetModuleHandle(instance);
    return TRUE;
}
