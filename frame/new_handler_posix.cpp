#include "frame/new_handler.h"

#include <new>

namespace bmp {

// The C++ runtime is shared by the whole process here, so its handler is the
// process-wide one.
bool RunNewHandler(uint32_t) {
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return false;
    handler();
    return true;
}

}  // namespace bmp
