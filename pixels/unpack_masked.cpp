// Stored 16-bit and 32-bit pixels to RGB or RGBA bytes through bit masks.
// Each mask is reduced once per call to one field: its lowest run of set
// bits. A field narrower than 8 bits is widened by repeating its bits, so
// that its largest value gives 255; a wider one gives its top 8 bits. Every
// shift stays within 0..31 whatever the mask.
#include "pixels/kernel_functions.h"
#include "pixels/row_converters.h"

namespace bmp {
namespace {

// One mask as the steps that turn a pixel into its 8-bit component: shift
// down, keep the field, drop the bits below its top 8, then repeat what is
// left until 8 bits are filled (a product with 1 for fields of 8 bits or
// more; an empty mask keeps nothing). Mask bits above the pixel's `bits`
// select nothing.
FieldSteps StepsFor(uint32_t mask, uint32_t bits) {
    if (bits < 32) mask &= (1u << bits) - 1;
    const MaskSpanResult span = MaskSpan(mask);
    const uint32_t width = static_cast<uint32_t>(span.width);
    FieldSteps steps{0, 0, 0, 0, 0};
    if (width == 0) return steps;
    steps.shift = static_cast<uint32_t>(span.shift);
    steps.mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    steps.drop = width > 8 ? width - 8 : 0;
    // The kept bits, `kept` wide, written n times side by side in a product
    // of n * kept bits, of which the top 8 are the widened value.
    const uint32_t kept = width > 8 ? 8 : width;
    const uint32_t copies = (8 + kept - 1) / kept;
    for (uint32_t i = 0; i < copies; ++i) steps.repeat |= 1u << (i * kept);
    steps.keep = copies * kept - 8;
    return steps;
}

// The steps with the widening looked up: every kept value's component.
struct Field {
    FieldSteps steps;
    uint8_t table[256];
};

void MakeField(uint32_t mask, uint32_t bits, Field* field) {
    field->steps = StepsFor(mask, bits);
    for (uint32_t v = 0; v < 256; ++v)
        field->table[v] = static_cast<uint8_t>((v * field->steps.repeat) >> field->steps.keep);
}

inline uint8_t Component(uint32_t pixel, const Field& field) {
    return field.table[((pixel >> field.steps.shift) & field.steps.mask) >> field.steps.drop];
}

// Whole-byte fields at byte positions: the components are bytes of the
// pixel, taken without arithmetic.
bool ByteField(uint32_t mask, uint32_t* byteIndex) {
    for (uint32_t i = 0; i < 4; ++i) {
        if (mask == (0xFFu << (8 * i))) {
            *byteIndex = i;
            return true;
        }
    }
    return false;
}

inline uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// 16-bit pixels to `components` bytes, one per mask. Bits above the 16 of
// a pixel select nothing.
template <uint32_t components>
void Unpack16(uint8_t* dst, const uint8_t* src, uint32_t count, const uint32_t* masks) {
    Field fields[components];
    for (uint32_t k = 0; k < components; ++k) MakeField(masks[k], 16, &fields[k]);
    for (uint32_t i = 0; i < count; ++i, src += 2, dst += components) {
        uint32_t pixel = static_cast<uint32_t>(src[0]) | (static_cast<uint32_t>(src[1]) << 8);
        for (uint32_t k = 0; k < components; ++k) dst[k] = Component(pixel, fields[k]);
    }
}

// 32-bit pixels to `components` bytes, one per mask.
template <uint32_t components>
void Unpack32(uint8_t* dst, const uint8_t* src, uint32_t count, const uint32_t (&masks)[components]) {
    uint32_t bytes[components];
    bool wholeBytes = true;
    for (uint32_t k = 0; k < components; ++k) wholeBytes = wholeBytes && ByteField(masks[k], &bytes[k]);
    if (wholeBytes) {
        ByteShuffle shuffle{{0, 0, 0, 0}, components};
        for (uint32_t k = 0; k < components; ++k) shuffle.index[k] = static_cast<uint8_t>(bytes[k]);
        FastKernels().shuffle32(dst, src, count, shuffle);
        return;
    }
    Field fields[components];
    for (uint32_t k = 0; k < components; ++k) MakeField(masks[k], 32, &fields[k]);
    for (uint32_t i = 0; i < count; ++i, src += 4, dst += components) {
        uint32_t pixel = Load32(src);
        for (uint32_t k = 0; k < components; ++k) dst[k] = Component(pixel, fields[k]);
    }
}

}  // namespace

PixelFields FieldsFor16(const uint32_t* masks, uint32_t components) {
    PixelFields fields{};
    fields.components = components;
    for (uint32_t k = 0; k < components; ++k) fields.field[k] = StepsFor(masks[k], 16);
    return fields;
}

MaskSpanResult MaskSpan(uint32_t mask) {
    if (mask == 0) return {32, 0};
    // Counted rather than stepped through bit by bit: every row's kernel
    // call reduces its masks, and on short rows a loop over the bits costs
    // a noticeable share of the row.
    const int32_t shift = __builtin_ctz(mask);
    const uint32_t past = ~(mask >> shift);  // its lowest set bit ends the run
    return {shift, past == 0 ? 32 : __builtin_ctz(past)};
}

void Unpack16Plain(uint8_t* dst, const uint8_t* src, uint32_t count, const uint32_t* masks, uint32_t components) {
    if (components == 4)
        Unpack16<4>(dst, src, count, masks);
    else
        Unpack16<3>(dst, src, count, masks);
}

void UnpackMasked16ToRGB(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t redMask, uint32_t greenMask,
                         uint32_t blueMask) {
    const uint32_t masks[] = {redMask, greenMask, blueMask};
    FastKernels().unpack16(dst, src, count, masks, 3);
}

void UnpackMasked16ToRGBA(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t redMask, uint32_t greenMask,
                          uint32_t blueMask, uint32_t alphaMask) {
    const uint32_t masks[] = {redMask, greenMask, blueMask, alphaMask};
    FastKernels().unpack16(dst, src, count, masks, 4);
}

void UnpackMasked32ToRGB(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t redMask, uint32_t greenMask,
                         uint32_t blueMask) {
    Unpack32<3>(dst, src, count, {redMask, greenMask, blueMask});
}

void UnpackMasked32ToRGBA(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t redMask, uint32_t greenMask,
                          uint32_t blueMask, uint32_t alphaMask) {
    Unpack32<4>(dst, src, count, {redMask, greenMask, blueMask, alphaMask});
}

}  // namespace bmp
