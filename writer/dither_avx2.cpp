// The dither's eight-run kernel in AVX2: lane k carries run k's errors and
// steps through its pixels, one gather of eight 4-byte loads a step. The
// quantisation is computed, not looked up: a component's sum with its error
// is clamped to 0..255; its top bits are the index bits (three for red and
// green, two for blue), and the level they stand for is those bits repeated
// (v << 5 | v << 2 | v >> 1 for three bits, v * 85 for two), which the
// masked clamped sum gives by shifts alone. The error carried on is the
// unclamped sum less that level, as in the plain loop.
//
// Lanes run for as many steps as the longest run; what a lane computes past
// its own run lands in its staging row only, and each run's indices are
// copied out exactly at the end.
#include "pixels/simd_target.h"
#include "writer/dither_kernels.h"

#ifdef BMP_SIMD_X86
#include <immintrin.h>

#include <cstring>

namespace bmp {
namespace {

constexpr uint32_t kLanes = 8;
constexpr uint32_t kStagedSteps = 32;  // the longest run, 31, rounded up to whole blocks of four

// The three-bit quantisation: the index bits in place (bits 5-7) from the
// clamped sum, and the new error.
BMP_TARGET_AVX2 inline __m256i Quantise3(__m256i sum, __m256i* error) {
    const __m256i clamped = _mm256_min_epi32(_mm256_max_epi32(sum, _mm256_setzero_si256()), _mm256_set1_epi32(255));
    const __m256i bits = _mm256_and_si256(clamped, _mm256_set1_epi32(0xE0));
    const __m256i level =
        _mm256_or_si256(_mm256_or_si256(bits, _mm256_srli_epi32(bits, 3)), _mm256_srli_epi32(bits, 6));
    *error = _mm256_sub_epi32(sum, level);
    return bits;
}

BMP_TARGET_AVX2 inline __m256i Quantise2(__m256i sum, __m256i* error) {
    const __m256i clamped = _mm256_min_epi32(_mm256_max_epi32(sum, _mm256_setzero_si256()), _mm256_set1_epi32(255));
    const __m256i bits = _mm256_and_si256(clamped, _mm256_set1_epi32(0xC0));
    const __m256i level = _mm256_or_si256(_mm256_or_si256(bits, _mm256_srli_epi32(bits, 2)),
                                          _mm256_or_si256(_mm256_srli_epi32(bits, 4), _mm256_srli_epi32(bits, 6)));
    *error = _mm256_sub_epi32(sum, level);
    return bits;
}

}  // namespace

BMP_TARGET_AVX2 void DitherEightRunsAvx2(DitherRun* runs) {
    alignas(32) int32_t offsets[kLanes], red[kLanes], green[kLanes], blue[kLanes];
    uint32_t longest = 0;
    const uint8_t* base = runs[0].src;
    for (uint32_t k = 0; k < kLanes; ++k) {
        offsets[k] = static_cast<int32_t>(runs[k].src - base);
        red[k] = runs[k].red;
        green[k] = runs[k].green;
        blue[k] = runs[k].blue;
        if (runs[k].left > longest) longest = runs[k].left;
    }
    const int* gatherBase = reinterpret_cast<const int*>(base);
    __m256i at = _mm256_load_si256(reinterpret_cast<const __m256i*>(offsets));
    __m256i errRed = _mm256_load_si256(reinterpret_cast<const __m256i*>(red));
    __m256i errGreen = _mm256_load_si256(reinterpret_cast<const __m256i*>(green));
    __m256i errBlue = _mm256_load_si256(reinterpret_cast<const __m256i*>(blue));
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i pixelBytes = _mm256_set1_epi32(3);

    alignas(32) uint8_t staged[kLanes][kStagedSteps];
    alignas(32) uint32_t block[kLanes];
    for (uint32_t step = 0; step < longest; step += 4) {
        // Four steps, each lane's four indices gathered in its 32 bits.
        __m256i indices = _mm256_setzero_si256();
        for (int j = 0; j < 4; ++j) {
            const __m256i pixel = _mm256_i32gather_epi32(gatherBase, at, 1);
            at = _mm256_add_epi32(at, pixelBytes);
            const __m256i r = _mm256_and_si256(pixel, byteMask);
            const __m256i g = _mm256_and_si256(_mm256_srli_epi32(pixel, 8), byteMask);
            const __m256i b = _mm256_and_si256(_mm256_srli_epi32(pixel, 16), byteMask);
            const __m256i redBits = Quantise3(_mm256_add_epi32(r, errRed), &errRed);
            const __m256i greenBits = Quantise3(_mm256_add_epi32(g, errGreen), &errGreen);
            const __m256i blueBits = Quantise2(_mm256_add_epi32(b, errBlue), &errBlue);
            const __m256i index = _mm256_or_si256(
                _mm256_or_si256(redBits, _mm256_srli_epi32(greenBits, 3)), _mm256_srli_epi32(blueBits, 6));
            indices = _mm256_or_si256(indices, _mm256_sll_epi32(index, _mm_cvtsi32_si128(8 * j)));
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(block), indices);
        for (uint32_t k = 0; k < kLanes; ++k) std::memcpy(&staged[k][step], &block[k], 4);
    }
    // Every run holds 16 pixels or more: two 16-byte copies cover it exactly.
    for (uint32_t k = 0; k < kLanes; ++k) {
        const uint32_t length = runs[k].left;
        std::memcpy(runs[k].dst, staged[k], 16);
        std::memcpy(runs[k].dst + length - 16, staged[k] + length - 16, 16);
    }
}

}  // namespace bmp

#endif
