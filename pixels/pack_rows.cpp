// Converters that the writer and the reader share for 24-bit and 16-bit rows.
#include "pixels/row_converters.h"

namespace bmp {

void SwapRedBlue24(uint8_t* dst, const uint8_t* src, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, dst += 3, src += 3) {
        uint8_t first = src[0];
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = first;
    }
}

void PackRGB555(uint8_t* dst, const uint8_t* src, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, dst += 2, src += 3) {
        uint32_t value = ((src[0] & 0xF8u) << 7) | ((src[1] & 0xF8u) << 2) | (src[2] >> 3);
        dst[0] = static_cast<uint8_t>(value);
        dst[1] = static_cast<uint8_t>(value >> 8);
    }
}

}  // namespace bmp
