// The bytes of the file header, the information header and the palette of a
// BMP the writer makes. Both headers are written from tables of field offsets
// and widths, checked at compile time to tile the header exactly.
#pragma once

#include "pixels/pixel_receptor.h"
#include "rle/rle_codec.h"
#include "writer/stored_layout.h"

#include <array>
#include <cstddef>

namespace bmp {

// Offsets of the two size fields that RLE8 output patches at its end.
constexpr int32_t kFileSizeFieldOffset = static_cast<int32_t>(kFileHeaderFields[kFileSize].offset);
constexpr int32_t kImageSizeFieldOffset =
    kFileHeaderBytes + static_cast<int32_t>(kInfoHeaderFields[kInfoImageSize].offset);

// Pixels per metre for the resolutions in dots per inch: dpi x 39.3696,
// truncated toward zero, clamped to the 32-bit range; 2834 unless both are 1
// or more.
struct PixelsPerMetre {
    int32_t x;
    int32_t y;
};
PixelsPerMetre ResolutionFromDpi(int32_t xDpi, int32_t yDpi);

// Whether 8-bit output carries the image's own palette (its first
// importantCount entries) or the 3-3-2 palette: the image's own only when the
// rows are palette indices and importantCount is 1..256. RGB rows are
// dithered to 3-3-2 indices, so they always get the 3-3-2 palette.
bool UsesImagePalette(const PixelFormatInfo& format);

struct BmpHeaders {
    std::array<uint8_t, kFileHeaderBytes> file;
    std::array<uint8_t, kInfoHeaderBytes> info;
    std::array<uint8_t, kPaletteBytes> palette;  // written only at 8 bits
};

BmpHeaders BuildHeaders(const StoredLayout& layout, const PixelImageInfo& info);

}  // namespace bmp
