#include "frame/new_handler.h"

#include <new>

#include <windows.h>

namespace bmp {
namespace {

// The C runtime DLL's handler is the one every module of the process shares;
// its query function is exported under its C++ name, which spells size_t as
// unsigned int (I) on 32-bit Windows and unsigned __int64 (_K) on 64-bit.
using CrtNewHandler = int(__cdecl*)(size_t);
using QueryNewHandler = CrtNewHandler(__cdecl*)();

#ifdef _WIN64
constexpr char kQueryNewHandlerName[] = "?_query_new_handler@@YAP6AH_K@ZXZ";
#else
constexpr char kQueryNewHandlerName[] = "?_query_new_handler@@YAP6AHI@ZXZ";
#endif

CrtNewHandler ProcessNewHandler() {
    HMODULE crt = GetModuleHandleA("msvcrt.dll");
    if (crt == nullptr) return nullptr;
    auto query = reinterpret_cast<QueryNewHandler>(
        reinterpret_cast<void*>(GetProcAddress(crt, kQueryNewHandlerName)));
    return query != nullptr ? query() : nullptr;
}

}  // namespace

bool RunNewHandler(uint32_t size) {
    // This module's own C++ runtime is linked in; a handler set through it
    // comes first, then the process-wide one of the C runtime DLL.
    if (std::new_handler handler = std::get_new_handler()) {
        handler();
        return true;
    }
    // Such a handler answers 0 when it could free nothing: trying again
    // would only call it again.
    if (CrtNewHandler handler = ProcessNewHandler()) return handler(size) != 0;
    return false;
}

}  // namespace bmp
