// The one place where numbers derived from header fields are computed: row
// bytes, palette bytes, skips and stream positions. Inputs are 32-bit, the
// arithmetic is 64-bit (where no product of two inputs, nor a short sum of
// such products, can overflow), and a result is used only once it is known
// to lie within its limit.
#pragma once

#include "format/bmp_format.h"

#include <cstdint>

namespace bmp {

// The largest row buffer (stored, delivered or RLE) the reader allocates.
constexpr uint64_t kMaxRowBytes = uint64_t{1} << 26;

// *out = value when value <= limit.
inline bool FitsWithin(uint64_t value, uint64_t limit, uint32_t* out) {
    if (value > limit) return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

}  // namespace bmp
