// Packed palette indices (leftmost pixel in the top bits) to RGB bytes from
// the 256 palette slots of `format`, one pixel at a time: the reference the
// module's palette lookups must match. Every index reads one of the 256
// slots, so no index can reach outside the table.
#pragma once

#include "pixels/pixel_receptor.h"

#include <cstdint>

namespace testing {

void ExpandIndexed8(uint8_t* dst, const uint8_t* src, uint32_t count, const PixelFormatInfo* format);
void ExpandIndexed4(uint8_t* dst, const uint8_t* src, uint32_t count, const PixelFormatInfo* format);
void ExpandIndexed2(uint8_t* dst, const uint8_t* src, uint32_t count, const PixelFormatInfo* format);
void ExpandIndexed1(uint8_t* dst, const uint8_t* src, uint32_t count, const PixelFormatInfo* format);

}  // namespace testing
