// Scans of the encoder's queued pixels, eight bytes at a time where eight
// are left, one at a time for the rest. Nothing outside p[0..limit) is read.
#pragma once

#include <cstdint>
#include <cstring>

namespace bmp {

namespace scan_detail {
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;
inline uint64_t Load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;  // little-endian: byte 0 in the low bits
}
// The lowest set high bit marks the first zero byte of x exactly (a borrow
// can mark bytes above it, never below).
inline uint64_t ZeroBytes(uint64_t x) { return (x - kOnes) & ~x & kHighs; }
// The byte of the lowest set bit.
inline uint32_t FirstMarked(uint64_t marks) { return static_cast<uint32_t>(__builtin_ctzll(marks)) / 8; }
}  // namespace scan_detail

// Leading bytes of p equal to value.
inline uint32_t CountEqual(const uint8_t* p, uint32_t limit, uint8_t value) {
    using namespace scan_detail;
    const uint64_t pattern = kOnes * value;
    uint32_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        const uint64_t differ = Load8(p + n) ^ pattern;  // zero bytes where equal
        if (differ != 0) return n + FirstMarked(differ);
    }
    while (n < limit && p[n] == value) ++n;
    return n;
}

// Leading bytes of p that each differ from the byte before them (the first
// from `previous`).
inline uint32_t CountDistinctNeighbours(const uint8_t* p, uint32_t limit, uint8_t previous) {
    using namespace scan_detail;
    if (limit == 0 || p[0] == previous) return 0;
    uint32_t n = 1;
    for (; n + 8 <= limit; n += 8) {
        const uint64_t equal = ZeroBytes(Load8(p + n) ^ Load8(p + n - 1));
        if (equal != 0) return n + FirstMarked(equal);
    }
    while (n < limit && p[n] != p[n - 1]) ++n;
    return n;
}

}  // namespace bmp
