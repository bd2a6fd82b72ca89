/*
 * Holds the handle in one atomic pointer, which reads as null until the first store.
 */
#include "frame/module_handle.h"

#include <atomic>

namespace bmp {
namespace {

std::atomic<void*> moduleHandle{nullptr};

}  // namespace

void* ModuleHandle() { return moduleHandle.load(std::memory_order_acquire); }
void SetModuleHandle(void* handle) { moduleHandle.store(handle, std::memory_order_release); }

}  // namespace bmp
