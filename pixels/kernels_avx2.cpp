// AVX2 kernels: palette lookups by gather, 24-bit swaps ten pixels a step,
// and 24-bit to 32-bit eight pixels a step. Loads and stores are unaligned and lie wholly inside the row's bytes;
// the last pixels of a row are done by the plain kernels. No 256-bit value
// lives across a call.
#include "pixels/kernel_functions.h"
#include "pixels/simd_target.h"

#ifdef BMP_SIMD_X86
#include <immintrin.h>

namespace bmp {

// Ten pixels a step: two 16-byte halves, 15 bytes of each final.
BMP_TARGET_AVX2 void SwapRedBlue24Avx2(uint8_t* dst, const uint8_t* src, uint32_t count) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15, 2, 1, 0, 5, 4, 3, 8,
                                           7, 6, 11, 10, 9, 14, 13, 12, 15);
    const uint64_t bytes = uint64_t{count} * 3;
    uint64_t at = 0;
    for (; at + 31 <= bytes; at += 30) {
        const __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at + 15)), 1);
        const __m256i s = _mm256_shuffle_epi8(v, order);
        // The low half first: the high half then overwrites its 16th byte.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), _mm256_castsi256_si128(s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at + 15), _mm256_extracti128_si256(s, 1));
    }
    SwapRedBlue24Ssse3(dst + at, src + at, count - static_cast<uint32_t>(at / 3));
}

// Eight pixels a step: 24 bytes in (two 16-byte loads, 12 bytes apart), 32 out.
BMP_TARGET_AVX2 void SwapRedBlueTo32Avx2(uint8_t* dst, const uint8_t* src, uint32_t count) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1, 5, 4, 3,
                                           -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    uint32_t i = 0;
    for (; uint64_t{i} * 3 + 28 <= uint64_t{count} * 3; i += 8) {
        const uint8_t* in = src + 3 * uint64_t{i};
        const __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * uint64_t{i}),
                            _mm256_or_si256(_mm256_shuffle_epi8(v, order), alpha));
    }
    SwapRedBlueTo32Ssse3(dst + 4 * uint64_t{i}, src + 3 * uint64_t{i}, count - i);
}

// Eight pixels a step: eight 4-byte colours gathered, each 128-bit half
// packed to 12 bytes and stored as 16 (the next step overwrites the rest).
BMP_TARGET_AVX2 void Expand8Avx2(uint8_t* dst, const uint8_t* src, uint32_t count, const uint32_t* table) {
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    const int* base = reinterpret_cast<const int*>(table);
    uint32_t i = 0;
    for (; uint64_t{i} * 3 + 28 <= uint64_t{count} * 3; i += 8) {
        const __m256i indices =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)));
        const __m256i colours = _mm256_shuffle_epi8(_mm256_i32gather_epi32(base, indices, 4), pack);
        uint8_t* out = dst + 3 * uint64_t{i};
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(colours));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(colours, 1));
    }
    Expand8Ssse3(dst + 3 * uint64_t{i}, src + i, count - i, table);
}

}  // namespace bmp

#endif
