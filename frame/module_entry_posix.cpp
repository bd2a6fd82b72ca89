// There is no loader notification here; when the library is loaded its
// handle is taken to be its base address, as dladdr reports it.
#include "frame/module_handle.h"

#include <dlfcn.h>

namespace bmp {
namespace {

__attribute__((constructor)) void RecordModuleHandle() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&RecordModuleHandle), &info) != 0) SetModuleHandle(info.dli_fbase);
}

}  // namespace
}  // namespace bmp
