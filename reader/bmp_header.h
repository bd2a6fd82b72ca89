// What header parsing learns about one BMP: everything the decode driver
// needs to negotiate, announce and read the rows.
#pragma once

#include "format/bmp_format.h"
#include "pixels/pixel_receptor.h"

#include <cstdint>

namespace bmp {

struct BmpHeaderInfo {
    uint32_t headerSize = 0;    // of the information header: 12, 16 to 64, 108 or 124
    int32_t width = 0;          // pixels per row, 0..kMaxReadDimension
    int32_t height = 0;         // rows, 0..kMaxReadDimension
    int32_t rowOrder = kRowsBottomUp;  // order of the rows in the file
    uint16_t bitsPerPixel = 0;  // 1, 2, 4, 8, 16, 24 or 32
    uint32_t compression = kCompressionNone;
    // Fields of 16- and 32-bit pixels: the file's with bit fields, else the
    // defaults. alphaMask is 0 when the pixels carry no alpha: a header that
    // holds an alpha mask gives it, without one a 32-bit pixel's top byte is
    // alpha unless a colour mask uses a bit of it. Bits a pixel does not have
    // are cleared from it.
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    int32_t xDpi = 0, yDpi = 0;  // 0 when the file gives none
    int32_t importantCount = 0;  // 0 without a palette
    int32_t entryCount = 0;      // palette entries filled from the file
    // Slots from entryCount on are black (all zero).
    PaletteEntry16 palette[kPaletteSlots] = {};
    uint8_t infoHeader[kInfoHeaderBytes] = {};  // as read, for the RLE codec; zero beyond a shorter header

    uint32_t storedRowBytes = 0;  // one row in the file, padding included
    uint32_t pixelOffset = 0;     // the file header's pixel-data offset, as stored
    uint32_t pixelStart = 0;      // where the rows are read from, from the start of the file
};

}  // namespace bmp
