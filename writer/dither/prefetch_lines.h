// Asking for the cache lines of a byte range ahead of its use. A prefetch
// never faults, so the range may lie anywhere, even outside any buffer.
#pragma once

#include <cstdint>

namespace bmp {

// Asks for every 64-byte line that [begin, end) touches.
inline void PrefetchLines(uintptr_t begin, uintptr_t end) {
    constexpr uintptr_t kLine = 64;
    for (uintptr_t at = begin & ~(kLine - 1); at < end; at += kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(at));
}

}  // namespace bmp
