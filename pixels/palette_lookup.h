// A palette turned, once per image, into tables of finished output bytes:
// the colour of every index, and for 1-, 2- and 4-bit images the colours of
// every source byte's 8, 4 or 2 pixels together, so that one lookup and one
// copy make several pixels. The tests compare them with a plain reference
// that expands one index at a time.
#pragma once

#include "pixels/pixel_receptor.h"

#include <cstdint>
#include <vector>

namespace bmp {

class PaletteLookup {
public:
    // bitsPerPixel: 1, 2, 4 or 8. Throws std::bad_alloc when the tables
    // cannot be made.
    PaletteLookup(const PixelFormatInfo& format, uint32_t bitsPerPixel);

    // `count` pixels of packed indices (leftmost in the top bits) to RGB
    // bytes; reads (count * bits + 7) / 8 bytes and writes count * 3.
    void Expand(uint8_t* dst, const uint8_t* src, uint32_t count) const;

    const uint32_t* colours() const { return colours_; }

private:
    uint32_t bits_;
    uint32_t colours_[256];  // red, green, blue in the low three bytes
    // For 1, 2, 4 bits: entry b holds the pixels of source byte b, one entry
    // every 24, 16 or 8 bytes (its pixels' bytes, then room for a wide copy).
    std::vector<uint8_t> groups_;
};

}  // namespace bmp
