// The bytes of the file header, the information header and the palette of a
// BMP the writer makes, from the field tables of format/bmp_format.h.
#pragma once

#include "pixels/pixel_receptor.h"
#include "writer/stored_layout.h"

#include <array>

namespace bmp {

// Offsets from the file's start of the fields written last: the signature,
// which makes the file a BMP only once it is complete, and the two sizes that
// RLE8 output patches at its end.
constexpr int32_t kSignatureFieldOffset = kFileHeaderFields[kFileType].offset;
constexpr int32_t kFileSizeFieldOffset = kFileHeaderFields[kFileSize].offset;
constexpr int32_t kImageSizeFieldOffset = kFileHeaderBytes + kInfoHeaderFields[kInfoImageSize].offset;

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

// The file header is built with its signature field zero; the signature is
// written when the image is complete.
struct BmpHeaders {
    std::array<uint8_t, kFileHeaderBytes> file;
    std::array<uint8_t, kLargestHeaderBytes> info;  // layout.headerBytes of them are written
    std::array<uint8_t, kPaletteBytes> palette;     // written only at 8 bits
};

BmpHeaders BuildHeaders(const StoredLayout& layout, const PixelImageInfo& info);

}  // namespace bmp
