// SSSE3 kernels: byte shuffles of 16 bytes at a time. Every vector load and
// store lies wholly inside the row's bytes; what a shuffle leaves behind past
// the pixels it completed is written again by the next step, and the last
// pixels of a row are done by the plain kernels.
#include "pixels/kernel_functions.h"
#include "pixels/shuffle_order.h"
#include "pixels/simd_target.h"

#ifdef BMP_SIMD_X86
#include <immintrin.h>

#include <cstring>

namespace bmp {
namespace {

BMP_TARGET_SSSE3 inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
BMP_TARGET_SSSE3 inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
BMP_TARGET_SSSE3 inline __m128i Bytes(const int8_t (&b)[16]) {
    return _mm_setr_epi8(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                         b[14], b[15]);
}

}  // namespace

// Five pixels a step: 16 bytes read and written, 15 of them final.
BMP_TARGET_SSSE3 void SwapRedBlue24Ssse3(uint8_t* dst, const uint8_t* src, uint32_t count) {
    const __m128i order = Bytes({2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15});
    const uint64_t bytes = uint64_t{count} * 3;
    uint64_t at = 0;
    for (; at + 16 <= bytes; at += 15) Store(dst + at, _mm_shuffle_epi8(Load(src + at), order));
    const uint32_t done = static_cast<uint32_t>(at / 3);
    SwapRedBlue24Plain(dst + at, src + at, count - done);
}

// Four pixels a step: 12 bytes in (16 read), 16 out.
BMP_TARGET_SSSE3 void SwapRedBlueTo32Ssse3(uint8_t* dst, const uint8_t* src, uint32_t count) {
    const __m128i order = Bytes({2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1});
    const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    uint32_t i = 0;
    for (; uint64_t{i} * 3 + 16 <= uint64_t{count} * 3; i += 4)
        Store(dst + 4 * uint64_t{i}, _mm_or_si128(_mm_shuffle_epi8(Load(src + 3 * uint64_t{i}), order), alpha));
    SwapRedBlueTo32Plain(dst + 4 * uint64_t{i}, src + 3 * uint64_t{i}, count - i);
}

// Four pixels a step: 16 bytes in, 12 or 16 out (16 written).
BMP_TARGET_SSSE3 void Shuffle32Ssse3(uint8_t* dst, const uint8_t* src, uint32_t count, const ByteShuffle& shuffle) {
    const uint32_t out = shuffle.outBytes;
    const __m128i order = Shuffle32Order(shuffle);
    uint32_t i = 0;
    for (; uint64_t{i} * out + 16 <= uint64_t{count} * out; i += 4)
        Store(dst + uint64_t{i} * out, _mm_shuffle_epi8(Load(src + 4 * uint64_t{i}), order));
    Shuffle32Plain(dst + uint64_t{i} * out, src + 4 * uint64_t{i}, count - i, shuffle);
}

// One pixel a step, with a 4-byte store whose last byte the next pixel
// overwrites.
void Expand8Ssse3(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette) {
    uint32_t i = 0;
    for (; i + 1 < count; ++i, dst += 3) {
        const uint32_t colour = palette.colours[src[i]];
        dst[0] = static_cast<uint8_t>(colour);
        dst[1] = static_cast<uint8_t>(colour >> 8);
        dst[2] = static_cast<uint8_t>(colour >> 16);
        dst[3] = static_cast<uint8_t>(colour >> 24);
    }
    Expand8Plain(dst, src + i, count - i, palette);
}

// Four RGB pixels (12 of the 16 bytes at p) as 5-5-5 values in 32-bit lanes:
// red, green, blue spread to bytes 0, 1, 2 of each lane, then shifted into place.
static BMP_TARGET_SSSE3 inline __m128i Pack555Four(const uint8_t* p) {
    const __m128i x = _mm_shuffle_epi8(Load(p), Bytes({0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1}));
    const __m128i red = _mm_slli_epi32(_mm_and_si128(x, _mm_set1_epi32(0xF8)), 7);
    const __m128i green = _mm_and_si128(_mm_srli_epi32(x, 6), _mm_set1_epi32(0x3E0));
    const __m128i blue = _mm_and_si128(_mm_srli_epi32(x, 19), _mm_set1_epi32(0x1F));
    return _mm_or_si128(_mm_or_si128(red, green), blue);
}

// Eight pixels a step: two groups of four, packed to 16 bits (no value
// reaches the sign bit, so the signed pack keeps them all).
BMP_TARGET_SSSE3 void PackRgb555Ssse3(uint8_t* dst, const uint8_t* src, uint32_t count) {
    uint32_t i = 0;
    for (; uint64_t{i} * 3 + 28 <= uint64_t{count} * 3; i += 8) {
        const uint8_t* p = src + 3 * uint64_t{i};
        Store(dst + 2 * uint64_t{i}, _mm_packs_epi32(Pack555Four(p), Pack555Four(p + 12)));
    }
    PackRgb555Plain(dst + 2 * uint64_t{i}, src + 3 * uint64_t{i}, count - i);
}

// Sixteen pixels a step: the two colours' 6 bytes repeated over 48 bytes,
// which is three whole vectors; the last bytes are copied from the same
// pattern.
BMP_TARGET_SSSE3 void Fill24PairSsse3(uint8_t* dst, uint32_t first, uint32_t second, uint32_t count) {
    const __m128i c = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(first)),
                                         _mm_cvtsi32_si128(static_cast<int32_t>(second)));
    // Byte k of the pattern is byte k % 6 of the pair: byte k % 3 of the first
    // colour (lane 0) or of the second (lane 1).
    const __m128i p0 = _mm_shuffle_epi8(c, Bytes({0, 1, 2, 4, 5, 6, 0, 1, 2, 4, 5, 6, 0, 1, 2, 4}));
    const __m128i p1 = _mm_shuffle_epi8(c, Bytes({5, 6, 0, 1, 2, 4, 5, 6, 0, 1, 2, 4, 5, 6, 0, 1}));
    const __m128i p2 = _mm_shuffle_epi8(c, Bytes({2, 4, 5, 6, 0, 1, 2, 4, 5, 6, 0, 1, 2, 4, 5, 6}));
    const uint64_t bytes = uint64_t{count} * 3;
    uint64_t at = 0;
    for (; at + 48 <= bytes; at += 48) {
        Store(dst + at, p0);
        Store(dst + at + 16, p1);
        Store(dst + at + 32, p2);
    }
    // Fewer than 48 bytes are left, starting at a whole pattern.
    uint8_t pattern[48];
    Store(pattern, p0);
    Store(pattern + 16, p1);
    Store(pattern + 32, p2);
    const uint32_t left = static_cast<uint32_t>(bytes - at);
    uint8_t* out = dst + at;
    uint32_t done = 0;
    if (left >= 32) {
        Store(out, p0);
        Store(out + 16, p1);
        done = 32;
    } else if (left >= 16) {
        Store(out, p0);
        done = 16;
    }
    for (uint32_t size = 8; size != 0; size /= 2) {
        if ((left - done) & size) {
            std::memcpy(out + done, pattern + done, size);
            done += size;
        }
    }
}

// Four entries a step: 16 bytes in, 32 out.
BMP_TARGET_SSSE3 void PaletteEntriesSsse3(uint8_t* dst, const uint8_t* src, uint32_t count) {
    const __m128i first = Load(kPaletteEntryShuffle), second = Load(kPaletteEntryShuffle + 16);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i entries = Load(src + 4 * size_t{i});
        Store(dst + 8 * size_t{i}, _mm_shuffle_epi8(entries, first));
        Store(dst + 8 * size_t{i} + 16, _mm_shuffle_epi8(entries, second));
    }
    PaletteEntriesPlain(dst + 8 * size_t{i}, src + 4 * size_t{i}, count - i);
}

BMP_TARGET_SSSE3 void Fill24Ssse3(uint8_t* dst, uint32_t colour, uint32_t count) {
    Fill24PairSsse3(dst, colour, colour, count);
}

}  // namespace bmp

#endif
