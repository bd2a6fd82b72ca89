// The process-wide new handler, consulted when the host allocator fails.
#pragma once

#include <cstdint>

namespace bmp {

// Runs the installed new handler once and answers true, or answers false
// when none is installed or the handler gives up (a C runtime handler that
// returns 0). A handler may throw std::bad_alloc.
bool RunNewHandler(uint32_t size);

}  // namespace bmp
