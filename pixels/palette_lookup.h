// A palette turned, once per image, into tables of finished output bytes:
// the colour of every index, and for 1-, 2- and 4-bit images the colours of
// every source byte's 8, 4 or 2 pixels together, so that one lookup and one
// copy make several pixels, for RGB rows, and for RGBA rows with an opaque
// alpha byte; where the processor has a vector kernel for packed indices,
// it takes their place. The tests compare them with a plain reference that
// expands one index at a time.
#pragma once

#include "pixels/pixel_receptor.h"
#include "pixels/row_kernels.h"

#include <cstdint>
#include <vector>

namespace bmp {

class PaletteLookup {
public:
    // bitsPerPixel: 1, 2, 4 or 8; kind: kPixelRGB or kPixelRGBA. Throws
    // std::bad_alloc when the tables cannot be made.
    PaletteLookup(const PixelFormatInfo& format, uint32_t bitsPerPixel, int32_t kind);

    // `count` pixels of packed indices (leftmost in the top bits) to RGB or
    // RGBA bytes; reads (count * bits + 7) / 8 bytes and writes count * 3
    // or count * 4. Out of line: inlined into the row conversion, 640-pixel
    // 1-bit rows converted 7 % slower (measured).
    [[gnu::noinline]] void Expand(uint8_t* dst, const uint8_t* src, uint32_t count) const;

    // The colours: red, green, blue in the low three bytes; alpha 255 above
    // them for RGBA.
    const PaletteTable& table() const { return table_; }

private:
    uint32_t bits_;
    uint32_t pixelBytes_;  // 3 or 4
    PaletteTable table_;
    // For 1, 2, 4 bits: entry b holds the pixels of source byte b, one entry
    // every `stride` bytes (its pixels' bytes, then for RGB room for a wide copy).
    std::vector<uint8_t> groups_;
    uint32_t stride_ = 0;
};

}  // namespace bmp
