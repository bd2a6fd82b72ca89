// How a delivered row becomes a stored row, for each pairing of pixel kind,
// component bits and output depth that the writer accepts.
#pragma once

#include "writer/dither/dither332.h"
#include "writer/output_depths.h"

#include <cstdint>

namespace bmp {

enum class RowConversion : uint8_t {
    kRefused,       // no conversion: BeginImage refuses the image
    kRgbTo24,       // blue, green, red
    kRgbTo32,       // blue, green, red, alpha 255
    kRgbTo16,       // 5-5-5, bit 15 zero
    kRgbDither332,  // 3-3-2 indices by the dither
    kRgbaTo32,      // blue, green, red, alpha as delivered
    kIndexCopy,     // 8-bit indices as delivered
    kIndexUnpack,   // 1-, 2- or 4-bit indices, one byte each
};

// Accepted pairings: RGB (8-bit components) at every depth; RGBA (8-bit
// components) at 32 bits only; indices of 1, 2, 4 or 8 bits at the palette
// depths only. These are exactly the kinds the writer's negotiation can
// agree at each depth; anything else has no defined conversion.
RowConversion ChooseConversion(int32_t pixelKind, int32_t componentBits, const DepthRow& depth);

// Converts `width` pixels of src into dst; only the pixel bytes of dst are
// written. The dither draws from `dither`, seeded by rowIndex (0 = top);
// indexBits is the bits of one delivered index.
void ConvertRow(RowConversion conversion, uint32_t indexBits, DitherGenerator& dither, uint8_t* dst,
                const uint8_t* src, uint32_t width, int32_t rowIndex);

// Packed indices (leftmost pixel in the top bits) of 1, 2 or 4 bits to one byte each.
void UnpackIndices(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t bits);

}  // namespace bmp
