// Asking for the cache lines of a byte range ahead of its use. A prefetch
// never faults, so the range may lie anywhere, even outside any buffer.
#pragma once

#include <cstdint>

namespace bmp {

// The bytes of a cache line.
constexpr uintptr_t kCacheLine = 64;

// Asks for every line that [begin, end) touches.
inline void PrefetchLines(uintptr_t begin, uintptr_t end) {
    for (uintptr_t at = begin & ~(kCacheLine - 1); at < end; at += kCacheLine)
        __builtin_prefetch(reinterpret_cast<const void*>(at));
}

// Asks for `lines` lines from the one `begin` lies in: a loop of a fixed
// count, whose end the processor foresees, where one to a varying end (a
// few lines apart) would be mispredicted at about every other call.
template <uint32_t lines>
inline void PrefetchLinesFrom(uintptr_t begin) {
    const uintptr_t first = begin & ~(kCacheLine - 1);
    for (uint32_t i = 0; i < lines; ++i) __builtin_prefetch(reinterpret_cast<const void*>(first + kCacheLine * i));
}

}  // namespace bmp
