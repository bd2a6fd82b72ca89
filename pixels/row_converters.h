// Plain functions that turn one row of pixels from one byte layout into
// another. Source and destination never overlap; each reads and writes
// exactly what `count` pixels need and nothing beyond. They keep no state,
// allocate nothing and cannot fail.
#pragma once

#include "pixels/pixel_receptor.h"

#include <cstdint>

namespace bmp {

// Exchanges bytes 0 and 2 of each 3-byte pixel: stored blue-green-red to
// red-green-blue when reading, and back when writing.
void SwapRedBlue24(uint8_t* dst, const uint8_t* src, uint32_t count);

// A bit mask as one field: the lowest set bit (32 for an empty mask) and
// the number of consecutive set bits from there (0 for an empty mask).
struct MaskSpanResult {
    int32_t shift;
    int32_t width;
};
MaskSpanResult MaskSpan(uint32_t mask);

// Stored 16-bit and 32-bit pixels (little-endian) to RGB or RGBA bytes. Each
// component is the lowest run of set bits of its mask: a field narrower than
// 8 bits is widened by repeating its bits (its largest value gives 255), a
// wider one gives its top 8 bits, an empty mask gives 0. Mask bits above the
// 16 of a 16-bit pixel select nothing.
void UnpackMasked16ToRGB(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t redMask, uint32_t greenMask,
                         uint32_t blueMask);
void UnpackMasked16ToRGBA(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t redMask, uint32_t greenMask,
                          uint32_t blueMask, uint32_t alphaMask);
void UnpackMasked32ToRGB(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t redMask, uint32_t greenMask,
                         uint32_t blueMask);
void UnpackMasked32ToRGBA(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t redMask, uint32_t greenMask,
                          uint32_t blueMask, uint32_t alphaMask);

// RGB bytes to stored 16-bit 5-5-5 pixels: the low 3 bits of each component
// are dropped, bit 15 is zero.
void PackRGB555(uint8_t* dst, const uint8_t* src, uint32_t count);

}  // namespace bmp
