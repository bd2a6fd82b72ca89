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

// 0, 8, 16 or 24: the lowest byte of the mask that is not zero (24 for 0).
uint32_t MaskShift(uint32_t mask);

struct MaskSpanResult {
    int32_t shift;  // lowest set bit among bits 0-15, or 16 when none is set
    int32_t width;  // consecutive set bits from shift upward, within bits 0-15
};
MaskSpanResult MaskSpan(uint32_t mask);

// Stored 32-bit pixels (little-endian) to RGBA or RGB bytes through masks.
void UnpackMasked32ToRGBA(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t redMask, uint32_t greenMask,
                          uint32_t blueMask, uint32_t alphaMask);
void UnpackMasked32ToRGB(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t redMask, uint32_t greenMask,
                         uint32_t blueMask);

// Stored 16-bit pixels (little-endian) to RGB bytes through masks; fields
// narrower than 8 bits are widened by repeating their top bits.
void UnpackMasked16ToRGB(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t redMask, uint32_t greenMask,
                         uint32_t blueMask);

// Packed palette indices (leftmost pixel in the top bits) to RGB bytes from
// the palette of `format`.
void ExpandIndexed8(uint8_t* dst, const uint8_t* src, uint32_t count, const PixelFormatInfo* format);
void ExpandIndexed4(uint8_t* dst, const uint8_t* src, uint32_t count, const PixelFormatInfo* format);
void ExpandIndexed2(uint8_t* dst, const uint8_t* src, uint32_t count, const PixelFormatInfo* format);
void ExpandIndexed1(uint8_t* dst, const uint8_t* src, uint32_t count, const PixelFormatInfo* format);

// RGB bytes to stored 16-bit 5-5-5 pixels: the low 3 bits of each component
// are dropped, bit 15 is zero.
void PackRGB555(uint8_t* dst, const uint8_t* src, uint32_t count);

}  // namespace bmp
