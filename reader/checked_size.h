// The one place where numbers derived from header fields are computed: row
// bytes, palette bytes, skips and stream positions. Inputs are 32-bit, the
// arithmetic is 64-bit (where no product of two inputs, nor a short sum of
// such products, can overflow), and a result is used only once it is known
// to lie within its limit.
#pragma once

#include <cstdint>

namespace bmp {

// Stream positions and counts are signed 32-bit at the host interface.
constexpr uint64_t kMaxPosition = 0x7FFFFFFF;
// No dimension above this is taken: it bounds every row loop and, with
// 32 bits per pixel, keeps every row within kMaxRowBytes.
constexpr uint32_t kMaxDimension = 1u << 24;
// The largest row buffer (stored, delivered or RLE) the reader allocates.
constexpr uint64_t kMaxRowBytes = uint64_t{1} << 26;

// *out = value when value <= limit.
inline bool FitsWithin(uint64_t value, uint64_t limit, uint32_t* out) {
    if (value > limit) return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

// Bytes of one row of `width` pixels with `components` components of
// `componentBits` bits: whole bytes per component run, padded to a multiple
// of 4. Stored rows use (width, bitsPerPixel, 1).
inline uint64_t RowBytes(uint32_t width, uint32_t componentBits, uint32_t components = 1) {
    uint64_t bytes = (uint64_t{componentBits} * width + 7) / 8 * components;
    return (bytes + 3) & ~uint64_t{3};
}

}  // namespace bmp
