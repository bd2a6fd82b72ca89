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

struct HeaderField {
    uint32_t offset;
    uint32_t width;  // bytes, little-endian
};

enum FileHeaderField { kFileType, kFileSize, kFileReserved1, kFileReserved2, kFilePixelOffset, kFileFieldCount };
constexpr HeaderField kFileHeaderFields[kFileFieldCount] = {{0, 2}, {2, 4}, {6, 2}, {8, 2}, {10, 4}};

enum InfoHeaderField {
    kInfoSize,
    kInfoWidth,
    kInfoHeight,
    kInfoPlanes,
    kInfoBitCount,
    kInfoCompression,
    kInfoImageSize,
    kInfoXPixelsPerMetre,
    kInfoYPixelsPerMetre,
    kInfoColoursUsed,
    kInfoColoursImportant,
    kInfoFieldCount
};
constexpr HeaderField kInfoHeaderFields[kInfoFieldCount] = {{0, 4},  {4, 4},  {8, 4},  {12, 2}, {14, 2}, {16, 4},
                                                            {20, 4}, {24, 4}, {28, 4}, {32, 4}, {36, 4}};

// True when the fields follow one another without gap or overlap and end at `total`.
template <size_t N>
constexpr bool FieldsTile(const HeaderField (&fields)[N], uint32_t total) {
    uint32_t at = 0;
    for (const HeaderField& field : fields) {
        if (field.offset != at) return false;
        at += field.width;
    }
    return at == total;
}
static_assert(FieldsTile(kFileHeaderFields, kFileHeaderBytes), "the file header fields make 14 bytes");
static_assert(FieldsTile(kInfoHeaderFields, kInfoHeaderBytes), "the information header fields make 40 bytes");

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
