/*
 * Unpacks 1-, 2-, 4- and 8-bit palette indices into three bytes per pixel. The four entry points
 * differ only in the template argument; ExpandPacked does the bytes whose pixels are all wanted,
 * then the leading pixels of a last partial byte.
 */
#include "tests/support/expand_indexed_reference.h"

namespace testing {
namespace {

// Keeps the high byte of each 16-bit channel, so 0x12FF becomes 0x12 without rounding, and returns
// where the next pixel goes.
inline uint8_t* PutEntry(uint8_t* dst, const PaletteEntry16& entry) {
    dst[0] = static_cast<uint8_t>(entry.red >> 8);
    dst[1] = static_cast<uint8_t>(entry.green >> 8);
    dst[2] = static_cast<uint8_t>(entry.blue >> 8);
    return dst + 3;
}

// Indices of `bits` bits, leftmost in the top bits of each byte. A new
// source byte is taken only while another pixel is still to be written.
template <unsigned bits>
void ExpandPacked(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteEntry16* palette) {
    // For 2 bits: 4 pixels a byte, mask 3, shifts 6, 4, 2, 0. A count of 10 takes two whole bytes
    // and two pixels of a third.
    constexpr unsigned kPerByte = 8 / bits;
    constexpr unsigned kIndexMask = (1u << bits) - 1;
    uint32_t whole = count / kPerByte;
    for (uint32_t i = 0; i < whole; ++i) {
        unsigned byte = src[i];
        for (unsigned k = 0; k < kPerByte; ++k)
            dst = PutEntry(dst, palette[(byte >> (8 - bits * (k + 1))) & kIndexMask]);
    }
    uint32_t rest = count % kPerByte;
    // With no rest, src[whole] can lie just past the row and must not be read.
    if (rest != 0) {
        unsigned byte = src[whole];
        for (unsigned k = 0; k < rest; ++k) dst = PutEntry(dst, palette[(byte >> (8 - bits * (k + 1))) & kIndexMask]);
    }
}

}  // namespace

void ExpandIndexed8(uint8_t* dst, const uint8_t* src, uint32_t count, const PixelFormatInfo* format) {
    ExpandPacked<8>(dst, src, count, format->palette);
}
void ExpandIndexed4(uint8_t* dst, const uint8_t* src, uint32_t count, const PixelFormatInfo* format) {
    ExpandPacked<4>(dst, src, count, format->palette);
}
void ExpandIndexed2(uint8_t* dst, const uint8_t* src, uint32_t count, const PixelFormatInfo* format) {
    ExpandPacked<2>(dst, src, count, format->palette);
}
void ExpandIndexed1(uint8_t* dst, const uint8_t* src, uint32_t count, const PixelFormatInfo* format) {
    ExpandPacked<1>(dst, src, count, format->palette);
}

}  // namespace testing
