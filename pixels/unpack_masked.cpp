// Stored 16-bit and 32-bit pixels to RGB or RGBA bytes through bit masks.
// Each mask is reduced once per call to one field: its lowest run of set
// bits. A field narrower than 8 bits is widened by repeating its bits, so
// that its largest value gives 255; a wider one gives its top 8 bits. Every
// shift stays within 0..31 whatever the mask.
#include "pixels/row_converters.h"

namespace bmp {
namespace {

struct Field {
    uint32_t shift;  // of the field's lowest bit
    uint32_t mask;   // the field's bits once shifted down
    uint32_t width;  // 0 for an empty mask: the component is 0
};

Field FieldOf(uint32_t mask) {
    MaskSpanResult span = MaskSpan(mask);
    Field field{0, 0, static_cast<uint32_t>(span.width)};
    if (field.width == 0) return field;
    field.shift = static_cast<uint32_t>(span.shift);
    field.mask = field.width >= 32 ? 0xFFFFFFFFu : (1u << field.width) - 1;
    return field;
}

inline uint8_t Component(uint32_t pixel, const Field& field) {
    uint32_t value = (pixel >> field.shift) & field.mask;
    if (field.width >= 8) return static_cast<uint8_t>(value >> (field.width - 8));
    if (field.width == 0) return 0;
    // Repeat the field's bits from the top down until all 8 are filled.
    uint32_t widened = value << (8 - field.width);
    for (uint32_t filled = field.width; filled < 8; filled *= 2) widened |= widened >> filled;
    return static_cast<uint8_t>(widened);
}

inline uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

MaskSpanResult MaskSpan(uint32_t mask) {
    if (mask == 0) return {32, 0};
    int32_t shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    int32_t width = 0;
    while (shift + width < 32 && ((mask >> (shift + width)) & 1u) != 0) ++width;
    return {shift, width};
}

void UnpackMasked16ToRGB(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t redMask, uint32_t greenMask,
                         uint32_t blueMask) {
    // Bits above the 16 of a pixel select nothing.
    const Field red = FieldOf(redMask & 0xFFFFu), green = FieldOf(greenMask & 0xFFFFu),
                blue = FieldOf(blueMask & 0xFFFFu);
    for (uint32_t i = 0; i < count; ++i, src += 2, dst += 3) {
        uint32_t pixel = static_cast<uint32_t>(src[0]) | (static_cast<uint32_t>(src[1]) << 8);
        dst[0] = Component(pixel, red);
        dst[1] = Component(pixel, green);
        dst[2] = Component(pixel, blue);
    }
}

void UnpackMasked32ToRGB(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t redMask, uint32_t greenMask,
                         uint32_t blueMask) {
    const Field red = FieldOf(redMask), green = FieldOf(greenMask), blue = FieldOf(blueMask);
    for (uint32_t i = 0; i < count; ++i, src += 4, dst += 3) {
        uint32_t pixel = Load32(src);
        dst[0] = Component(pixel, red);
        dst[1] = Component(pixel, green);
        dst[2] = Component(pixel, blue);
    }
}

void UnpackMasked32ToRGBA(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t redMask, uint32_t greenMask,
                          uint32_t blueMask, uint32_t alphaMask) {
    const Field red = FieldOf(redMask), green = FieldOf(greenMask), blue = FieldOf(blueMask),
                alpha = FieldOf(alphaMask);
    for (uint32_t i = 0; i < count; ++i, src += 4, dst += 4) {
        uint32_t pixel = Load32(src);
        dst[0] = Component(pixel, red);
        dst[1] = Component(pixel, green);
        dst[2] = Component(pixel, blue);
        dst[3] = Component(pixel, alpha);
    }
}

}  // namespace bmp
