// The dither's lane kernel in AVX2: 32 lanes of signed bytes, one lane per
// segment of whole runs, all stepping through their segments together, 16
// steps (a block) at a time.
//
// The lanes' pixels reach the vectors by transposing: each lane's 48 bytes
// of a block are loaded as three 16-byte rows, and a 16 x 16 byte transpose
// in each 128-bit half turns them into byte columns, column c holding byte c
// of every lane (step c / 3, component c % 3). The indices go back the same
// way, one row of 16 indices per lane.
//
// A component x (biased to x - 128) and its carried error e (-63..63, so
// that x + e - 128 fits a byte or saturates) give the clamped sum minus 128
// by one saturating add. Its top bits, with the top one flipped by the bias,
// pick the quantised level from a 16-byte table, and the new error is the
// unclamped sum less that level, which wraps back into -63..63 exactly.
#include "pixels/simd_target.h"
#include "writer/dither/dither_kernels.h"
#include "writer/dither/dither_lane_sources.h"
#include "writer/dither/palette332.h"

#ifdef BMP_SIMD_X86
#include <immintrin.h>

#include <cstring>

// The kernel and its helpers are inlined into one entry point per level, so
// that each is compiled for its level's registers as a whole.
#define BMP_ALWAYS_INLINE inline __attribute__((always_inline))

namespace bmp {
namespace {

constexpr uint32_t kLanes = DitherLanes::kLanes;
constexpr uint32_t kHalf = kTransposeRows;  // lanes per 128-bit half
constexpr uint32_t kSteps = DitherLanes::kBlockSteps;
constexpr uint32_t kBlockBytes = 3 * kSteps;  // RGB bytes of one lane's block

// One stage of the transpose: rows i and i + 8 interleaved by elements of
// `bits` bits, low halves then high halves.
template <int bits>
BMP_TARGET_AVX2 BMP_ALWAYS_INLINE void InterleaveStage(const __m256i (&in)[kHalf], __m256i (&out)[kHalf]) {
    for (uint32_t i = 0; i < kHalf / 2; ++i) {
        const __m256i a = in[i], b = in[i + kHalf / 2];
        if constexpr (bits == 8) {
            out[2 * i] = _mm256_unpacklo_epi8(a, b);
            out[2 * i + 1] = _mm256_unpackhi_epi8(a, b);
        } else if constexpr (bits == 16) {
            out[2 * i] = _mm256_unpacklo_epi16(a, b);
            out[2 * i + 1] = _mm256_unpackhi_epi16(a, b);
        } else if constexpr (bits == 32) {
            out[2 * i] = _mm256_unpacklo_epi32(a, b);
            out[2 * i + 1] = _mm256_unpackhi_epi32(a, b);
        } else {
            out[2 * i] = _mm256_unpacklo_epi64(a, b);
            out[2 * i + 1] = _mm256_unpackhi_epi64(a, b);
        }
    }
}

// In each 128-bit half, 16 rows of 16 bytes become 16 columns: byte p of
// rows[c] afterwards is byte c of row kBitReversed[p] before.
BMP_TARGET_AVX2 BMP_ALWAYS_INLINE void Transpose16(__m256i (&rows)[kHalf]) {
    __m256i t[kHalf];
    InterleaveStage<8>(rows, t);
    InterleaveStage<16>(t, rows);
    InterleaveStage<32>(rows, t);
    InterleaveStage<64>(t, rows);
}

// The level table for a quantised index read from the biased clamped sum
// (index ^ flip): the level, biased by 128 too.
BMP_TARGET_AVX2 BMP_ALWAYS_INLINE __m256i LevelTable(bool twoBits) {
    alignas(16) uint8_t table[16] = {};
    const uint32_t flip = twoBits ? 2 : 4;
    for (uint32_t i = 0; i < (twoBits ? 4u : 8u); ++i)
        table[i] = static_cast<uint8_t>((twoBits ? Level2(i ^ flip) : Level3(i ^ flip)) ^ 0x80u);
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

// Copies a lane's indices out, exactly: in pieces of 32, 16, 8 or 4 bytes,
// the last one ending at the lane's end (overlapping the one before), so
// that a short lane costs a few stores and not a store a byte.
BMP_TARGET_AVX2 BMP_ALWAYS_INLINE void CopyOut(uint8_t* dst, const uint8_t* staged, uint32_t count) {
    if (count >= 2 * kSteps) {
        for (uint32_t i = 0; i + 2 * kSteps < count; i += 2 * kSteps)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                                _mm256_load_si256(reinterpret_cast<const __m256i*>(staged + i)));
        const uint32_t last = count - 2 * kSteps;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + last),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(staged + last)));
    } else if (count >= kSteps) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_load_si128(reinterpret_cast<const __m128i*>(staged)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + count - kSteps),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(staged + count - kSteps)));
    } else if (count >= 8) {
        std::memcpy(dst, staged, 8);
        std::memcpy(dst + count - 8, staged + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(dst, staged, 4);
        std::memcpy(dst + count - 4, staged + count - 4, 4);
    } else {
        for (uint32_t i = 0; i < count; ++i) dst[i] = staged[i];
    }
}

BMP_TARGET_AVX2 BMP_ALWAYS_INLINE void DitherLanesWith(const DitherLanes& lanes) {
    const uint32_t blocks = (lanes.steps + kSteps - 1) / kSteps;
    const LaneSources sources(lanes, kSteps * blocks);
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i levels3 = LevelTable(false), levels2 = LevelTable(true);
    const __m256i low3 = _mm256_set1_epi8(7), low2 = _mm256_set1_epi8(3);
    // The flips of the three index fields, undone at once.
    const __m256i indexFlip = _mm256_set1_epi8(static_cast<char>(0x92));
    __m256i errRed = _mm256_setzero_si256(), errGreen = errRed, errBlue = errRed;
    // Each lane's indices, whole blocks of them; every lane's aligned.
    static_assert(DitherLanes::kMaxSteps % 32 == 0, "CopyOut loads whole vectors from a lane's start");
    alignas(32) uint8_t staged[kLanes][DitherLanes::kMaxSteps];

    for (uint32_t block = 0; block < blocks; ++block) {
        // Byte column c of every lane's block, biased by 128.
        __m256i columns[3][kHalf];
        const size_t at = kBlockBytes * size_t{block};
        for (uint32_t r = 0; r < kHalf; ++r) {
            const uint8_t* low = sources.row(0, r) + at;
            const uint8_t* high = sources.row(1, r) + at;
            for (uint32_t part = 0; part < 3; ++part) {
                const __m256i pair = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high + kSteps * part),
                                                         reinterpret_cast<const __m128i*>(low + kSteps * part));
                columns[part][r] = _mm256_xor_si256(pair, bias);
            }
        }
        for (uint32_t part = 0; part < 3; ++part) Transpose16(columns[part]);
        const __m256i* column = &columns[0][0];

        const __m256i resetStep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.resetStep[block]));
        const __m256i resetRed = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.resetError[block][0]));
        const __m256i resetGreen = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.resetError[block][1]));
        const __m256i resetBlue = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.resetError[block][2]));
        __m256i indices[kSteps];
        __m256i step = _mm256_setzero_si256();
        for (uint32_t s = 0; s < kSteps; ++s) {
            const __m256i starts = _mm256_cmpeq_epi8(resetStep, step);
            step = _mm256_sub_epi8(step, _mm256_set1_epi8(-1));
            errRed = _mm256_blendv_epi8(errRed, resetRed, starts);
            errGreen = _mm256_blendv_epi8(errGreen, resetGreen, starts);
            errBlue = _mm256_blendv_epi8(errBlue, resetBlue, starts);
            const __m256i red = column[3 * s], green = column[3 * s + 1], blue = column[3 * s + 2];
            const __m256i redIndex = _mm256_and_si256(_mm256_srli_epi16(_mm256_adds_epi8(red, errRed), 5), low3);
            const __m256i greenIndex = _mm256_and_si256(_mm256_srli_epi16(_mm256_adds_epi8(green, errGreen), 5), low3);
            const __m256i blueIndex = _mm256_and_si256(_mm256_srli_epi16(_mm256_adds_epi8(blue, errBlue), 6), low2);
            errRed = _mm256_sub_epi8(_mm256_add_epi8(red, errRed), _mm256_shuffle_epi8(levels3, redIndex));
            errGreen = _mm256_sub_epi8(_mm256_add_epi8(green, errGreen), _mm256_shuffle_epi8(levels3, greenIndex));
            errBlue = _mm256_sub_epi8(_mm256_add_epi8(blue, errBlue), _mm256_shuffle_epi8(levels2, blueIndex));
            const __m256i index = _mm256_or_si256(
                _mm256_or_si256(_mm256_slli_epi16(redIndex, 5), _mm256_slli_epi16(greenIndex, 2)), blueIndex);
            indices[kBitReversed[s]] = _mm256_xor_si256(index, indexFlip);
        }

        Transpose16(indices);
        for (uint32_t lane = 0; lane < kHalf; ++lane) {
            _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(&staged[lane + kHalf][kSteps * block]),
                                 reinterpret_cast<__m128i*>(&staged[lane][kSteps * block]), indices[lane]);
        }
    }
    for (uint32_t k = 0; k < kLanes; ++k) CopyOut(lanes.dst + lanes.start[k], staged[k], lanes.length[k]);
}

}  // namespace

// The same instructions at both levels: where AVX-512 is there, its 32
// vector registers hold the transposes with fewer spills to the stack.
BMP_TARGET_AVX2 void DitherLanesAvx2(const DitherLanes& lanes) { DitherLanesWith(lanes); }
BMP_TARGET_AVX512 void DitherLanesAvx512(const DitherLanes& lanes) { DitherLanesWith(lanes); }

}  // namespace bmp

#endif
