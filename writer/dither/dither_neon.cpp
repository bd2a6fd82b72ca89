// The dither's lane kernel in NEON: the 32 lanes as two halves of 16 byte
// lanes, each half dithered through all of its blocks in turn, 16 steps (a
// block) at a time.
//
// The lanes' pixels reach the vectors as in the AVX2 kernel: each lane's 48
// bytes of a block are loaded as three 16-byte rows, and a 16 x 16 byte
// transpose by interleaving stages turns them into byte columns, column c
// holding byte c of every lane (step c / 3, component c % 3). The indices go
// back the same way, one row of 16 indices per lane.
//
// A component x and its carried error e (-63..63) give the clamped sum by
// one unsigned saturating add of a signed value, and its top bits are the
// quantised index. The new error is x + e less the index's level: in
// wrapping byte arithmetic, which is exact, since it lies in -63..63 again.
#include "pixels/simd_target.h"
#include "writer/dither/dither_kernels.h"
#include "writer/dither/dither_lane_sources.h"
#include "writer/dither/palette332.h"

#ifdef BMP_SIMD_NEON
#include <arm_neon.h>

namespace bmp {
namespace {

constexpr uint32_t kRows = kTransposeRows;  // lanes of a half
constexpr uint32_t kSteps = DitherLanes::kBlockSteps;
constexpr uint32_t kBlockBytes = 3 * kSteps;  // RGB bytes of one lane's block

// One stage of the transpose: rows i and i + 8 interleaved by elements of
// `bits` bits, low halves then high halves.
template <int bits>
inline void InterleaveStage(const uint8x16_t (&in)[kRows], uint8x16_t (&out)[kRows]) {
#pragma GCC unroll 8
    for (uint32_t i = 0; i < kRows / 2; ++i) {
        const uint8x16_t a = in[i], b = in[i + kRows / 2];
        if constexpr (bits == 8) {
            out[2 * i] = vzip1q_u8(a, b);
            out[2 * i + 1] = vzip2q_u8(a, b);
        } else if constexpr (bits == 16) {
            const uint16x8_t a16 = vreinterpretq_u16_u8(a), b16 = vreinterpretq_u16_u8(b);
            out[2 * i] = vreinterpretq_u8_u16(vzip1q_u16(a16, b16));
            out[2 * i + 1] = vreinterpretq_u8_u16(vzip2q_u16(a16, b16));
        } else if constexpr (bits == 32) {
            const uint32x4_t a32 = vreinterpretq_u32_u8(a), b32 = vreinterpretq_u32_u8(b);
            out[2 * i] = vreinterpretq_u8_u32(vzip1q_u32(a32, b32));
            out[2 * i + 1] = vreinterpretq_u8_u32(vzip2q_u32(a32, b32));
        } else {
            const uint64x2_t a64 = vreinterpretq_u64_u8(a), b64 = vreinterpretq_u64_u8(b);
            out[2 * i] = vreinterpretq_u8_u64(vzip1q_u64(a64, b64));
            out[2 * i + 1] = vreinterpretq_u8_u64(vzip2q_u64(a64, b64));
        }
    }
}

// 16 rows of 16 bytes become 16 columns: byte p of rows[c] afterwards is
// byte c of row kBitReversed[p] before.
inline void Transpose16(uint8x16_t (&rows)[kRows]) {
    uint8x16_t t[kRows];
    InterleaveStage<8>(rows, t);
    InterleaveStage<16>(t, rows);
    InterleaveStage<32>(rows, t);
    InterleaveStage<64>(t, rows);
}

// The level of each quantised index, as a table for a byte lookup.
uint8x16_t LevelTable(bool twoBits) {
    uint8_t table[16] = {};
    for (uint32_t i = 0; i < (twoBits ? 4u : 8u); ++i) table[i] = twoBits ? Level2(i) : Level3(i);
    return vld1q_u8(table);
}

// The next error of a component: x + e less the level of its index.
inline int8x16_t NextError(uint8x16_t x, int8x16_t error, uint8x16_t levels, uint8x16_t index) {
    return vreinterpretq_s8_u8(vsubq_u8(vaddq_u8(x, vreinterpretq_u8_s8(error)), vqtbl1q_u8(levels, index)));
}

// Dithers the 16 lanes of `half` through `blocks` blocks, each lane's
// indices into its row of staged. The loops over rows, parts and steps are
// unrolled whole, so that the columns and indices stay in registers as far
// as the 32 of them go.
void DitherHalf(const DitherLanes& lanes, const LaneSources& sources, uint32_t half, uint32_t blocks,
                uint8_t (*staged)[DitherLanes::kMaxSteps]) {
    const uint8x16_t levels3 = LevelTable(false), levels2 = LevelTable(true);
    const uint32_t first = kRows * half;
    int8x16_t errRed = vdupq_n_s8(0), errGreen = errRed, errBlue = errRed;

    for (uint32_t block = 0; block < blocks; ++block) {
        uint8x16_t columns[3][kRows];
        const size_t at = kBlockBytes * size_t{block};
#pragma GCC unroll 16
        for (uint32_t r = 0; r < kRows; ++r) {
            const uint8_t* pixels = sources.row(half, r) + at;
#pragma GCC unroll 3
            for (uint32_t part = 0; part < 3; ++part) columns[part][r] = vld1q_u8(pixels + kSteps * part);
        }
#pragma GCC unroll 3
        for (uint32_t part = 0; part < 3; ++part) Transpose16(columns[part]);
        const uint8x16_t* column = &columns[0][0];

        const uint8x16_t resetStep = vreinterpretq_u8_s8(vld1q_s8(&lanes.resetStep[block][first]));
        const int8x16_t resetRed = vld1q_s8(&lanes.resetError[block][0][first]);
        const int8x16_t resetGreen = vld1q_s8(&lanes.resetError[block][1][first]);
        const int8x16_t resetBlue = vld1q_s8(&lanes.resetError[block][2][first]);
        uint8x16_t indices[kSteps];
        uint8x16_t step = vdupq_n_u8(0);
#pragma GCC unroll 16
        for (uint32_t s = 0; s < kSteps; ++s) {
            // A lane with no run starting in the block holds 0xFF there.
            const uint8x16_t starts = vceqq_u8(resetStep, step);
            step = vaddq_u8(step, vdupq_n_u8(1));
            errRed = vbslq_s8(starts, resetRed, errRed);
            errGreen = vbslq_s8(starts, resetGreen, errGreen);
            errBlue = vbslq_s8(starts, resetBlue, errBlue);
            const uint8x16_t red = column[3 * s], green = column[3 * s + 1], blue = column[3 * s + 2];
            const uint8x16_t redIndex = vshrq_n_u8(vsqaddq_u8(red, errRed), 5);
            const uint8x16_t greenIndex = vshrq_n_u8(vsqaddq_u8(green, errGreen), 5);
            const uint8x16_t blueIndex = vshrq_n_u8(vsqaddq_u8(blue, errBlue), 6);
            errRed = NextError(red, errRed, levels3, redIndex);
            errGreen = NextError(green, errGreen, levels3, greenIndex);
            errBlue = NextError(blue, errBlue, levels2, blueIndex);
            // rrrgggbb: green shifted in above blue, then red above both.
            indices[kBitReversed[s]] = vsliq_n_u8(vsliq_n_u8(blueIndex, greenIndex, 2), redIndex, 5);
        }

        Transpose16(indices);
#pragma GCC unroll 16
        for (uint32_t lane = 0; lane < kRows; ++lane) vst1q_u8(&staged[lane][kSteps * block], indices[lane]);
    }
}

// Copies a lane's indices out, exactly: in 16-byte pieces, the last one
// ending at the lane's end.
inline void CopyOut(uint8_t* dst, const uint8_t* staged, uint32_t count) {
    if (count < kSteps) {
        for (uint32_t i = 0; i < count; ++i) dst[i] = staged[i];
        return;
    }
    for (uint32_t i = 0; i + kSteps < count; i += kSteps) vst1q_u8(dst + i, vld1q_u8(staged + i));
    vst1q_u8(dst + count - kSteps, vld1q_u8(staged + count - kSteps));
}

}  // namespace

void DitherLanesNeon(const DitherLanes& lanes) {
    const uint32_t blocks = (lanes.steps + kSteps - 1) / kSteps;
    const LaneSources sources(lanes, kSteps * blocks);
    // Each lane's indices, whole blocks of them.
    alignas(16) uint8_t staged[DitherLanes::kLanes][DitherLanes::kMaxSteps];
    for (uint32_t half = 0; half < 2; ++half) DitherHalf(lanes, sources, half, blocks, staged + kRows * half);
    for (uint32_t k = 0; k < DitherLanes::kLanes; ++k) CopyOut(lanes.dst + lanes.start[k], staged[k], lanes.length[k]);
}

}  // namespace bmp

#endif
