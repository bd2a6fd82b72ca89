// A block's runs made in AVX2: the 32 values in four vectors, each value
// reduced by the divisor of its place in the run (63, 63, 127 or 16) and
// offset, then packed to the runs' bytes.
//
// The quotient is exact for every 32-bit value by a multiply-high:
// q = (((x - h) >> 1) + h) >> (s - 1) with h = (x * m) >> 32, where 2^32 + m
// is 2^(32 + s) / d rounded up (s = 6 for 63, 7 for 127; m = 0 and s = 4 for
// 16, a plain shift).
#include "pixels/simd_target.h"
#include "writer/dither_draw.h"

#ifdef BMP_SIMD_X86
#include <immintrin.h>

namespace bmp {

BMP_TARGET_AVX2 void MakeBlockRunsAvx2(const uint32_t* values, DrawnRun* runs) {
    const __m256i magic = _mm256_setr_epi32(68174085, 68174085, 33818641, 0, 68174085, 68174085, 33818641, 0);
    const __m256i magicOdd = _mm256_srli_epi64(magic, 32);
    const __m256i shift = _mm256_setr_epi32(5, 5, 6, 3, 5, 5, 6, 3);
    const __m256i divisor = _mm256_setr_epi32(63, 63, 127, 16, 63, 63, 127, 16);
    const __m256i offset = _mm256_setr_epi32(-31, -31, -63, 16, -31, -31, -63, 16);
    __m256i made[4];
    for (uint32_t v = 0; v < 4; ++v) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + 8 * v));
        const __m256i highEven = _mm256_srli_epi64(_mm256_mul_epu32(x, magic), 32);
        const __m256i highOdd = _mm256_mul_epu32(_mm256_srli_epi64(x, 32), magicOdd);
        const __m256i high = _mm256_blend_epi32(highEven, highOdd, 0xAA);
        const __m256i quotient =
            _mm256_srlv_epi32(_mm256_add_epi32(_mm256_srli_epi32(_mm256_sub_epi32(x, high), 1), high), shift);
        const __m256i rest = _mm256_sub_epi32(x, _mm256_mullo_epi32(quotient, divisor));
        made[v] = _mm256_add_epi32(rest, offset);
    }
    // Every result fits a signed byte. The packs leave runs 0, 2, 4, 6 in the
    // low half and 1, 3, 5, 7 in the high half.
    const __m256i bytes = _mm256_packs_epi16(_mm256_packs_epi32(made[0], made[1]), _mm256_packs_epi32(made[2], made[3]));
    const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(runs), ordered);
}

}  // namespace bmp

#endif
