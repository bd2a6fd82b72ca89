// The reference kernels: one pixel at a time, in plain C++.
#include "pixels/kernel_functions.h"

namespace bmp {

void SwapRedBlue24Plain(uint8_t* dst, const uint8_t* src, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, dst += 3, src += 3) {
        // Saved before dst[0] is written, so that a row can be converted in place with dst equal
        // to src.
        const uint8_t first = src[0];
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = first;
    }
}

// Output outgrows input, so a row can't be widened in place: the first pixel's dst[3] would land
// on the second pixel's first byte.
void SwapRedBlueTo32Plain(uint8_t* dst, const uint8_t* src, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, dst += 4, src += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = 255;
    }
}

// The indices are used unmasked, unlike in Shuffle32Neon, so each of the first outBytes must be 0
// to 3 to stay inside its own pixel.
void Shuffle32Plain(uint8_t* dst, const uint8_t* src, uint32_t count, const ByteShuffle& shuffle) {
    const uint32_t out = shuffle.outBytes;
    for (uint32_t i = 0; i < count; ++i, src += 4, dst += out)
        for (uint32_t k = 0; k < out; ++k) dst[k] = src[shuffle.index[k]];
}

void Expand8Plain(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette) {
    for (uint32_t i = 0; i < count; ++i, dst += 3) {
        const uint32_t colour = palette.colours[src[i]];
        dst[0] = static_cast<uint8_t>(colour);
        dst[1] = static_cast<uint8_t>(colour >> 8);
        dst[2] = static_cast<uint8_t>(colour >> 16);
    }
}

void Expand8To32Plain(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette) {
    for (uint32_t i = 0; i < count; ++i, dst += 4) {
        const uint32_t colour = palette.colours[src[i]];
        // Lowest byte first; the fourth output byte is the table colour's top byte, which
        // Expand8Plain drops.
        for (uint32_t k = 0; k < 4; ++k) dst[k] = static_cast<uint8_t>(colour >> (8 * k));
    }
}

void Fill24Plain(uint8_t* dst, uint32_t colour, uint32_t count) {
    const uint8_t red = static_cast<uint8_t>(colour), green = static_cast<uint8_t>(colour >> 8),
                  blue = static_cast<uint8_t>(colour >> 16);
    for (uint32_t i = 0; i < count; ++i, dst += 3) {
        dst[0] = red;
        dst[1] = green;
        dst[2] = blue;
    }
}

void Fill24PairPlain(uint8_t* dst, uint32_t first, uint32_t second, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, dst += 3) {
        // Parity counts from this call's dst, so a kernel handing over its tail must have filled
        // an even number of pixels.
        const uint32_t colour = (i & 1) == 0 ? first : second;
        dst[0] = static_cast<uint8_t>(colour);
        dst[1] = static_cast<uint8_t>(colour >> 8);
        dst[2] = static_cast<uint8_t>(colour >> 16);
    }
}

void PaletteEntriesPlain(uint8_t* dst, const uint8_t* src, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, dst += 8, src += 4) {
        dst[0] = dst[1] = 0;
        // Doubling a byte scales it to 16 bits (0x80 becomes 0x8080, 255 becomes 65535) and reads
        // the same in either byte order. src[3] is ignored.
        dst[2] = dst[3] = src[2];
        dst[4] = dst[5] = src[1];
        dst[6] = dst[7] = src[0];
    }
}

void PackRgb555Plain(uint8_t* dst, const uint8_t* src, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, dst += 2, src += 3) {
        // The low three bits of each component are cut, not rounded: 255, 128, 8 gives 0x7C00 |
        // 0x200 | 1 = 0x7E01, stored as 01 7E. Bit 15 stays 0.
        const uint32_t value = ((src[0] & 0xF8u) << 7) | ((src[1] & 0xF8u) << 2) | (src[2] >> 3);
        dst[0] = static_cast<uint8_t>(value);
        dst[1] = static_cast<uint8_t>(value >> 8);
    }
}

}  // namespace bmp
