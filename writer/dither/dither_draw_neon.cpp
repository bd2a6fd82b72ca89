// A block of runs drawn in NEON: the generator's 32 words in eight vectors
// of four, stepped 32 draws at once, and each value reduced by the divisor
// of its place in the run (63, 63, 127 or 16) and offset, then narrowed to
// the runs' bytes. Each vector of four draws is one run.
//
// From index 0 the draws are out[k] = s[k] ^ out[k - 17] ^ out[k - 23], and
// the state left is s[j] ^ out[j + 15] ^ out[j + 9] (indices mod 32): all
// windows of four consecutive words that start three or one words into a
// vector, each put together from two neighbouring vectors by one extract.
//
// The quotient is exact for every 32-bit value by a multiply-high:
// q = (((x - h) >> 1) + h) >> (s - 1) with h = (x * m) >> 32, where 2^32 + m
// is 2^(32 + s) / d rounded up (s = 6 for 63, 7 for 127; m = 0 and s = 4 for
// 16, a plain shift).
#include "pixels/simd_target.h"
#include "writer/dither/dither_draw.h"

#ifdef BMP_SIMD_NEON
#include <arm_neon.h>

namespace bmp {
namespace {

constexpr uint32_t kVectors = DitherGenerator::kWords / 4;

// Words 4a + 3 .. 4a + 6 and 4a + 1 .. 4a + 4 of the 32, from vectors a and a + 1.
inline uint32x4_t WindowAt3(uint32x4_t a, uint32x4_t b) { return vextq_u32(a, b, 3); }
inline uint32x4_t WindowAt1(uint32x4_t a, uint32x4_t b) { return vextq_u32(a, b, 1); }

// A run's four values reduced and offset as their places ask.
inline uint32x4_t RunFields(uint32x4_t x) {
    static const uint32_t kMagic[4] = {68174085, 68174085, 33818641, 0};
    static const int32_t kShiftDown[4] = {-5, -5, -6, -3};
    static const uint32_t kDivisor[4] = {63, 63, 127, 16};
    static const int32_t kOffset[4] = {-31, -31, -63, 16};
    const uint32x4_t magic = vld1q_u32(kMagic);
    const uint32x4_t high = vuzp2q_u32(vreinterpretq_u32_u64(vmull_u32(vget_low_u32(x), vget_low_u32(magic))),
                                       vreinterpretq_u32_u64(vmull_high_u32(x, magic)));
    const uint32x4_t quotient = vshlq_u32(vaddq_u32(vshrq_n_u32(vsubq_u32(x, high), 1), high), vld1q_s32(kShiftDown));
    return vaddq_u32(vmlsq_u32(x, quotient, vld1q_u32(kDivisor)), vreinterpretq_u32_s32(vld1q_s32(kOffset)));
}

}  // namespace

void DrawBlockRunsNeon(const uint32_t* from, uint32_t* state, DrawnRun* runs) {
    uint32x4_t s[kVectors], out[kVectors];
#pragma GCC unroll 8
    for (uint32_t j = 0; j < kVectors; ++j) s[j] = vld1q_u32(from + 4 * j);
    const uint32x4_t zero = vdupq_n_u32(0);
    // Words 0..16 draw their state as it is; word k from 17 on takes
    // out[k - 17], from 23 on out[k - 23] too.
    for (uint32_t j = 0; j < 4; ++j) out[j] = s[j];
    out[4] = veorq_u32(s[4], WindowAt3(zero, out[0]));
    out[5] = veorq_u32(s[5], veorq_u32(WindowAt3(out[0], out[1]), WindowAt1(zero, out[0])));
    out[6] = veorq_u32(s[6], veorq_u32(WindowAt3(out[1], out[2]), WindowAt1(out[0], out[1])));
    out[7] = veorq_u32(s[7], veorq_u32(WindowAt3(out[2], out[3]), WindowAt1(out[1], out[2])));
#pragma GCC unroll 8
    for (uint32_t j = 0; j < kVectors; ++j) {
        const uint32x4_t by15 = WindowAt3(out[(j + 3) % kVectors], out[(j + 4) % kVectors]);
        const uint32x4_t by9 = WindowAt1(out[(j + 2) % kVectors], out[(j + 3) % kVectors]);
        vst1q_u32(state + 4 * j, veorq_u32(s[j], veorq_u32(by15, by9)));
    }

    // Every field fits a byte (the errors as two's complement); narrowing
    // keeps the low byte of each.
    uint8x8_t bytes[kVectors / 2];
#pragma GCC unroll 4
    for (uint32_t j = 0; j < kVectors / 2; ++j) {
        bytes[j] = vmovn_u16(vcombine_u16(vmovn_u32(RunFields(out[2 * j])), vmovn_u32(RunFields(out[2 * j + 1]))));
    }
    uint8_t* to = reinterpret_cast<uint8_t*>(runs);
    vst1q_u8(to, vcombine_u8(bytes[0], bytes[1]));
    vst1q_u8(to + 16, vcombine_u8(bytes[2], bytes[3]));
}

}  // namespace bmp

#endif
