// A block of runs drawn in AVX2: the generator's 32 words in four vectors,
// stepped 32 draws at once, and each value reduced by the divisor of its
// place in the run (63, 63, 127 or 16) and offset, then packed to the runs'
// bytes.
//
// From index 0 the draws are out[k] = s[k] ^ out[k - 17] ^ out[k - 23], and
// the state left is s[j] ^ out[j + 15] ^ out[j + 9] (indices mod 32): all
// windows of eight consecutive words, which start one or seven words past a
// vector's start and are put together from two rotated vectors.
//
// The quotient is exact for every 32-bit value by a multiply-high:
// q = (((x - h) >> 1) + h) >> (s - 1) with h = (x * m) >> 32, where 2^32 + m
// is 2^(32 + s) / d rounded up (s = 6 for 63, 7 for 127; m = 0 and s = 4 for
// 16, a plain shift).
#include "pixels/simd_target.h"
#include "writer/dither/dither_draw.h"

#ifdef BMP_SIMD_X86
#include <immintrin.h>

namespace bmp {
namespace {

// Words 8a + 7 .. 8a + 14 and 8a + 1 .. 8a + 8 of the 32, from the rotated
// vectors a and a + 1.
BMP_TARGET_AVX2 inline __m256i WindowAt7(__m256i rotatedA, __m256i rotatedB) {
    return _mm256_blend_epi32(rotatedA, rotatedB, 0xFE);
}
BMP_TARGET_AVX2 inline __m256i WindowAt1(__m256i rotatedA, __m256i rotatedB) {
    return _mm256_blend_epi32(rotatedA, rotatedB, 0x80);
}

// Each value reduced and offset as its place in the run asks.
BMP_TARGET_AVX2 inline __m256i RunFields(__m256i x) {
    const __m256i magic = _mm256_setr_epi32(68174085, 68174085, 33818641, 0, 68174085, 68174085, 33818641, 0);
    const __m256i shift = _mm256_setr_epi32(5, 5, 6, 3, 5, 5, 6, 3);
    const __m256i divisor = _mm256_setr_epi32(63, 63, 127, 16, 63, 63, 127, 16);
    const __m256i offset = _mm256_setr_epi32(-31, -31, -63, 16, -31, -31, -63, 16);
    const __m256i highEven = _mm256_srli_epi64(_mm256_mul_epu32(x, magic), 32);
    const __m256i highOdd = _mm256_mul_epu32(_mm256_srli_epi64(x, 32), _mm256_srli_epi64(magic, 32));
    const __m256i high = _mm256_blend_epi32(highEven, highOdd, 0xAA);
    const __m256i quotient =
        _mm256_srlv_epi32(_mm256_add_epi32(_mm256_srli_epi32(_mm256_sub_epi32(x, high), 1), high), shift);
    return _mm256_add_epi32(_mm256_sub_epi32(x, _mm256_mullo_epi32(quotient, divisor)), offset);
}

}  // namespace

BMP_TARGET_AVX2 void DrawBlockRunsAvx2(const uint32_t* from, uint32_t* state, DrawnRun* runs) {
    const __m256i* in = reinterpret_cast<const __m256i*>(from);
    const __m256i s0 = _mm256_loadu_si256(in), s1 = _mm256_loadu_si256(in + 1);
    const __m256i s2 = _mm256_loadu_si256(in + 2), s3 = _mm256_loadu_si256(in + 3);
    __m256i* words = reinterpret_cast<__m256i*>(state);
    const __m256i by7 = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6), by1 = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 0);
    const __m256i zero = _mm256_setzero_si256();

    const __m256i out0 = s0, out1 = s1;
    const __m256i out0By7 = _mm256_permutevar8x32_epi32(out0, by7), out0By1 = _mm256_permutevar8x32_epi32(out0, by1);
    const __m256i out1By7 = _mm256_permutevar8x32_epi32(out1, by7), out1By1 = _mm256_permutevar8x32_epi32(out1, by1);
    // Words 16..23 take out[k - 17] from k = 17 on and out[k - 23] at k = 23.
    const __m256i out2 = _mm256_xor_si256(s2, _mm256_xor_si256(WindowAt7(zero, out0By7), WindowAt1(zero, out0By1)));
    const __m256i out3 =
        _mm256_xor_si256(s3, _mm256_xor_si256(WindowAt7(out0By7, out1By7), WindowAt1(out0By1, out1By1)));
    const __m256i out2By7 = _mm256_permutevar8x32_epi32(out2, by7), out2By1 = _mm256_permutevar8x32_epi32(out2, by1);
    const __m256i out3By7 = _mm256_permutevar8x32_epi32(out3, by7), out3By1 = _mm256_permutevar8x32_epi32(out3, by1);

    _mm256_storeu_si256(words, _mm256_xor_si256(s0, _mm256_xor_si256(WindowAt7(out1By7, out2By7), WindowAt1(out1By1, out2By1))));
    _mm256_storeu_si256(words + 1, _mm256_xor_si256(s1, _mm256_xor_si256(WindowAt7(out2By7, out3By7), WindowAt1(out2By1, out3By1))));
    _mm256_storeu_si256(words + 2, _mm256_xor_si256(s2, _mm256_xor_si256(WindowAt7(out3By7, out0By7), WindowAt1(out3By1, out0By1))));
    _mm256_storeu_si256(words + 3, _mm256_xor_si256(s3, _mm256_xor_si256(WindowAt7(out0By7, out1By7), WindowAt1(out0By1, out1By1))));

    // Every field fits a signed byte. The packs leave runs 0, 2, 4, 6 in the
    // low half and 1, 3, 5, 7 in the high half.
    const __m256i bytes = _mm256_packs_epi16(_mm256_packs_epi32(RunFields(out0), RunFields(out1)),
                                             _mm256_packs_epi32(RunFields(out2), RunFields(out3)));
    const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(runs), ordered);
}

}  // namespace bmp

#endif
