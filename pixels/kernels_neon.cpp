// NEON kernels for ARM64. Structure loads and stores (vld3/vld4, vst3/vst4)
// split 16 pixels into one vector per byte of the pixel and put them back
// together, so every load and store covers exactly the bytes of whole pixels:
// nothing is read or written past a row's last pixel. Rows are done 16
// pixels a step, then 8, and the last few pixels by the plain kernels.
#include "pixels/kernel_functions.h"
#include "pixels/row_converters.h"
#include "pixels/simd_target.h"

#ifdef BMP_SIMD_NEON
#include <arm_neon.h>

#include <cstddef>
#include <cstring>

namespace bmp {

void SwapRedBlue24Neon(uint8_t* dst, const uint8_t* src, uint32_t count) {
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const uint8x16x3_t p = vld3q_u8(src + 3 * size_t{i});
        vst3q_u8(dst + 3 * size_t{i}, uint8x16x3_t{{p.val[2], p.val[1], p.val[0]}});
    }
    if (i + 8 <= count) {
        const uint8x8x3_t p = vld3_u8(src + 3 * size_t{i});
        vst3_u8(dst + 3 * size_t{i}, uint8x8x3_t{{p.val[2], p.val[1], p.val[0]}});
        i += 8;
    }
    SwapRedBlue24Plain(dst + 3 * size_t{i}, src + 3 * size_t{i}, count - i);
}

void SwapRedBlueTo32Neon(uint8_t* dst, const uint8_t* src, uint32_t count) {
    const uint8x16_t opaque = vdupq_n_u8(255);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const uint8x16x3_t p = vld3q_u8(src + 3 * size_t{i});
        vst4q_u8(dst + 4 * size_t{i}, uint8x16x4_t{{p.val[2], p.val[1], p.val[0], opaque}});
    }
    if (i + 8 <= count) {
        const uint8x8x3_t p = vld3_u8(src + 3 * size_t{i});
        vst4_u8(dst + 4 * size_t{i}, uint8x8x4_t{{p.val[2], p.val[1], p.val[0], vget_low_u8(opaque)}});
        i += 8;
    }
    SwapRedBlueTo32Plain(dst + 4 * size_t{i}, src + 3 * size_t{i}, count - i);
}

void Shuffle32Neon(uint8_t* dst, const uint8_t* src, uint32_t count, const ByteShuffle& shuffle) {
    const uint32_t out = shuffle.outBytes;
    const uint32_t k0 = shuffle.index[0] & 3u, k1 = shuffle.index[1] & 3u, k2 = shuffle.index[2] & 3u,
                   k3 = shuffle.index[3] & 3u;
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const uint8x16x4_t p = vld4q_u8(src + 4 * size_t{i});
        uint8_t* o = dst + size_t{out} * i;
        if (out == 4)
            vst4q_u8(o, uint8x16x4_t{{p.val[k0], p.val[k1], p.val[k2], p.val[k3]}});
        else
            vst3q_u8(o, uint8x16x3_t{{p.val[k0], p.val[k1], p.val[k2]}});
    }
    Shuffle32Plain(dst + size_t{out} * i, src + 4 * size_t{i}, count - i, shuffle);
}

// The palette's planes (256 bytes per output byte: three, or four with the
// fourth byte), looked up 16 indices at a time: four 64-byte table lookups a
// byte, each answering for its quarter of the indices and keeping what the
// others found.
namespace {

template <uint32_t components>
struct PixelPlanes;
template <>
struct PixelPlanes<3> {
    using Type = uint8x16x3_t;
    static void Store(uint8_t* p, const Type& v) { vst3q_u8(p, v); }
};
template <>
struct PixelPlanes<4> {
    using Type = uint8x16x4_t;
    static void Store(uint8_t* p, const Type& v) { vst4q_u8(p, v); }
};

template <uint32_t components>
void ExpandIndices(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette) {
    const uint8x16_t quarter = vdupq_n_u8(64);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        // An index less 64, 128 or 192 wraps past 255 for the quarters below
        // its own, where a lookup keeps what it had.
        const uint8x16_t at0 = vld1q_u8(src + i);
        const uint8x16_t at1 = vsubq_u8(at0, quarter), at2 = vsubq_u8(at1, quarter), at3 = vsubq_u8(at2, quarter);
        typename PixelPlanes<components>::Type pixels;
        for (uint32_t k = 0; k < components; ++k) {
            const uint8_t* plane = palette.planes[k];
            uint8x16_t v = vqtbl4q_u8(vld1q_u8_x4(plane), at0);
            v = vqtbx4q_u8(v, vld1q_u8_x4(plane + 64), at1);
            v = vqtbx4q_u8(v, vld1q_u8_x4(plane + 128), at2);
            pixels.val[k] = vqtbx4q_u8(v, vld1q_u8_x4(plane + 192), at3);
        }
        PixelPlanes<components>::Store(dst + components * size_t{i}, pixels);
    }
    if constexpr (components == 4)
        Expand8To32Plain(dst + 4 * size_t{i}, src + i, count - i, palette);
    else
        Expand8Plain(dst + 3 * size_t{i}, src + i, count - i, palette);
}

}  // namespace

void Expand8Neon(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette) {
    ExpandIndices<3>(dst, src, count, palette);
}

void Expand8To32Neon(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette) {
    ExpandIndices<4>(dst, src, count, palette);
}

void PackRgb555Neon(uint8_t* dst, const uint8_t* src, uint32_t count) {
    const uint8x16_t top5 = vdupq_n_u8(0xF8);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const uint8x16x3_t p = vld3q_u8(src + 3 * size_t{i});
        const uint8x16_t red = vandq_u8(p.val[0], top5), green = vandq_u8(p.val[1], top5);
        const uint8x16_t blue = vshrq_n_u8(p.val[2], 3);
        const uint16x8_t low = vorrq_u16(vorrq_u16(vshll_n_u8(vget_low_u8(red), 7), vshll_n_u8(vget_low_u8(green), 2)),
                                         vmovl_u8(vget_low_u8(blue)));
        const uint16x8_t high = vorrq_u16(vorrq_u16(vshll_n_u8(vget_high_u8(red), 7), vshll_n_u8(vget_high_u8(green), 2)),
                                          vmovl_u8(vget_high_u8(blue)));
        vst1q_u8(dst + 2 * size_t{i}, vreinterpretq_u8_u16(low));
        vst1q_u8(dst + 2 * size_t{i} + 16, vreinterpretq_u8_u16(high));
    }
    PackRgb555Plain(dst + 2 * size_t{i}, src + 3 * size_t{i}, count - i);
}

void Fill24Neon(uint8_t* dst, uint32_t colour, uint32_t count) {
    const uint8x16x3_t c = {{vdupq_n_u8(static_cast<uint8_t>(colour)), vdupq_n_u8(static_cast<uint8_t>(colour >> 8)),
                             vdupq_n_u8(static_cast<uint8_t>(colour >> 16))}};
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) vst3q_u8(dst + 3 * size_t{i}, c);
    if (i + 8 <= count) {
        vst3_u8(dst + 3 * size_t{i}, uint8x8x3_t{{vget_low_u8(c.val[0]), vget_low_u8(c.val[1]), vget_low_u8(c.val[2])}});
        i += 8;
    }
    Fill24Plain(dst + 3 * size_t{i}, colour, count - i);
}

// Sixteen pixels a step, as Fill24Neon with the even lanes of each byte's
// vector from `first` and the odd ones from `second`; a step of 16 or 8
// pixels ends on an even pixel, so the plain kernel finishes from `first`.
void Fill24PairNeon(uint8_t* dst, uint32_t first, uint32_t second, uint32_t count) {
    uint8x16x3_t c;
    for (uint32_t k = 0; k < 3; ++k)
        c.val[k] = vtrn1q_u8(vdupq_n_u8(static_cast<uint8_t>(first >> (8 * k))),
                             vdupq_n_u8(static_cast<uint8_t>(second >> (8 * k))));
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) vst3q_u8(dst + 3 * size_t{i}, c);
    if (i + 8 <= count) {
        vst3_u8(dst + 3 * size_t{i}, uint8x8x3_t{{vget_low_u8(c.val[0]), vget_low_u8(c.val[1]), vget_low_u8(c.val[2])}});
        i += 8;
    }
    Fill24PairPlain(dst + 3 * size_t{i}, first, second, count - i);
}

// Four entries a step, by table lookups.
void PaletteEntriesNeon(uint8_t* dst, const uint8_t* src, uint32_t count) {
    const uint8x16_t first = vld1q_u8(kPaletteEntryShuffle), second = vld1q_u8(kPaletteEntryShuffle + 16);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint8x16_t entries = vld1q_u8(src + 4 * size_t{i});
        vst1q_u8(dst + 8 * size_t{i}, vqtbl1q_u8(entries, first));
        vst1q_u8(dst + 8 * size_t{i} + 16, vqtbl1q_u8(entries, second));
    }
    PaletteEntriesPlain(dst + 8 * size_t{i}, src + 4 * size_t{i}, count - i);
}

namespace {

// One mask of a 16-bit pixel as arithmetic on 16-bit lanes:
// ((pixel >> shift) & mask) * repeat >> drop. A field narrower than 8 bits
// is repeated by the multiply until it fills 8 bits or more, and the bits
// below the top 8 dropped; a wider one is kept whole (repeat 1) and dropped
// to its top 8. That is the widening the plain kernel's tables hold.
struct LaneField {
    int16x8_t shiftDown;  // -shift
    uint16x8_t mask;
    uint16x8_t repeat;
    int16x8_t dropDown;  // -drop
};

LaneField MakeLaneField(uint32_t mask) {
    const MaskSpanResult span = MaskSpan(mask & 0xFFFFu);
    const uint32_t width = static_cast<uint32_t>(span.width);
    uint32_t repeat = 1, bits = width;
    if (width != 0) {
        for (; bits < 8; bits += width) repeat = (repeat << width) | 1u;
    }
    const uint32_t shift = width == 0 ? 0 : static_cast<uint32_t>(span.shift);
    const uint32_t fieldMask = width == 0 ? 0 : (1u << width) - 1;
    const uint32_t drop = bits > 8 ? bits - 8 : 0;
    return {vdupq_n_s16(static_cast<int16_t>(-static_cast<int32_t>(shift))), vdupq_n_u16(static_cast<uint16_t>(fieldMask)),
            vdupq_n_u16(static_cast<uint16_t>(repeat)), vdupq_n_s16(static_cast<int16_t>(-static_cast<int32_t>(drop)))};
}

inline uint8x16_t Component(uint16x8_t low, uint16x8_t high, const LaneField& f) {
    const uint16x8_t a = vshlq_u16(vmulq_u16(vandq_u16(vshlq_u16(low, f.shiftDown), f.mask), f.repeat), f.dropDown);
    const uint16x8_t b = vshlq_u16(vmulq_u16(vandq_u16(vshlq_u16(high, f.shiftDown), f.mask), f.repeat), f.dropDown);
    return vcombine_u8(vmovn_u16(a), vmovn_u16(b));
}

// Sixteen pixels: 32 bytes in, 16 * components out.
template <uint32_t components>
inline void Unpack16Step(uint8_t* out, const uint8_t* in, const LaneField (&fields)[components]) {
    const uint16x8_t low = vreinterpretq_u16_u8(vld1q_u8(in)), high = vreinterpretq_u16_u8(vld1q_u8(in + 16));
    if constexpr (components == 4) {
        vst4q_u8(out, uint8x16x4_t{{Component(low, high, fields[0]), Component(low, high, fields[1]),
                                    Component(low, high, fields[2]), Component(low, high, fields[3])}});
    } else {
        vst3q_u8(out, uint8x16x3_t{{Component(low, high, fields[0]), Component(low, high, fields[1]),
                                    Component(low, high, fields[2])}});
    }
}

template <uint32_t components>
void Unpack16Lanes(uint8_t* dst, const uint8_t* src, uint32_t count, const uint32_t* masks) {
    LaneField fields[components];
    for (uint32_t k = 0; k < components; ++k) fields[k] = MakeLaneField(masks[k]);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) Unpack16Step(dst + size_t{components} * i, src + 2 * size_t{i}, fields);
    if (i < count && count >= 16) {
        // The last pixels by a step over the row's last 16, which stores
        // again what the steps before stored.
        Unpack16Step(dst + size_t{components} * (count - 16), src + 2 * size_t{count - 16}, fields);
    } else if (i < count) {
        // A row of fewer than 16 by way of copies, so that nothing past it is read or written.
        const uint32_t rest = count - i;
        uint8_t in[32] = {}, out[16 * components];
        std::memcpy(in, src + 2 * size_t{i}, 2 * size_t{rest});
        Unpack16Step(out, in, fields);
        std::memcpy(dst + size_t{components} * i, out, size_t{components} * rest);
    }
}

}  // namespace

void Unpack16Neon(uint8_t* dst, const uint8_t* src, uint32_t count, const uint32_t* masks, uint32_t components) {
    if (components == 4)
        Unpack16Lanes<4>(dst, src, count, masks);
    else
        Unpack16Lanes<3>(dst, src, count, masks);
}

}  // namespace bmp

#endif
