/*
 * Swaps the process-wide new handler in the constructor and puts the previous one back in the
 * destructor. Elsewhere std::set_new_handler does this directly; on Windows the C runtime's own
 * setter is looked up at run time, and small adapters fit the plain handler to its signature.
 */
#include "tests/support/new_handler_scope.h"

#include <new>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace testing {

#if defined(_WIN32)
namespace {

using CrtNewHandler = int(__cdecl*)(size_t);
using SetNewHandler = CrtNewHandler(__cdecl*)(CrtNewHandler);

// The runtime's handler type has no room for a context pointer, so the adapters find the handler
// here.
void (*installed)() = nullptr;

// A nonzero answer tells the runtime to try the allocation again.
int __cdecl Adapter(size_t) {
    installed();
    return 1;
}

int __cdecl GivingUpAdapter(size_t) {
    installed();
    return 0;
}

// The setter's C++ name, with size_t as unsigned int (I) or unsigned __int64 (_K).
#ifdef _WIN64
constexpr char kSetNewHandlerName[] = "?_set_new_handler@@YAP6AH_K@ZP6AH0@Z@Z";
#else
constexpr char kSetNewHandlerName[] = "?_set_new_handler@@YAP6AHI@ZP6AHI@Z@Z";
#endif

SetNewHandler CrtSetter() {
    HMODULE crt = GetModuleHandleA("msvcrt.dll");
    return reinterpret_cast<SetNewHandler>(reinterpret_cast<void*>(GetProcAddress(crt, kSetNewHandlerName)));
}

}  // namespace

// The handler is stored before the adapter is installed, so an adapter never runs ahead of it.
// Null installs no adapter at all.
ScopedNewHandler::ScopedNewHandler(void (*handler)()) {
    installed = handler;
    previous_ = reinterpret_cast<void*>(CrtSetter()(handler != nullptr ? &Adapter : nullptr));
}

ScopedNewHandler::ScopedNewHandler(void (*handler)(), GivesUp) {
    installed = handler;
    previous_ = reinterpret_cast<void*>(CrtSetter()(&GivingUpAdapter));
}

ScopedNewHandler::~ScopedNewHandler() { CrtSetter()(reinterpret_cast<CrtNewHandler>(previous_)); }

bool ScopedNewHandler::ThrowsReachModule() { return false; }

#else

ScopedNewHandler::ScopedNewHandler(void (*handler)())
    : previous_(reinterpret_cast<void*>(std::set_new_handler(handler))) {}

ScopedNewHandler::~ScopedNewHandler() { std::set_new_handler(reinterpret_cast<std::new_handler>(previous_)); }

bool ScopedNewHandler::ThrowsReachModule() { return true; }

#endif

}  // namespace testing
