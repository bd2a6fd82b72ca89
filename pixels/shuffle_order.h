// The byte shuffle that takes four 4-byte pixels (16 bytes) to pixels of 3
// or 4 bytes, for the SSSE3 and AVX2 kernels of ByteShuffle: output byte
// p * outBytes + k takes byte index[k] of pixel p, and for 3 bytes the last
// four bytes take zeros. Made by vector steps, since a row of a few hundred
// pixels takes only a few dozen shuffles, and a byte-by-byte table cost as
// much as they did.
#pragma once

#include "pixels/row_kernels.h"
#include "pixels/simd_target.h"

#ifdef BMP_SIMD_X86
#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace bmp {

// For each output byte: its component, the first byte of its pixel, and
// 0x80 (a zero from the shuffle) where it has no pixel.
struct ShuffleLayout {
    alignas(16) uint8_t component[16];
    alignas(16) uint8_t pixelStart[16];
    alignas(16) uint8_t unused[16];
};

constexpr ShuffleLayout MakeShuffleLayout(uint32_t outBytes) {
    ShuffleLayout layout{};
    for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t pixel = k / outBytes;
        layout.component[k] = static_cast<uint8_t>(k % outBytes);
        layout.pixelStart[k] = static_cast<uint8_t>(4 * pixel);
        layout.unused[k] = pixel < 4 ? 0 : 0x80;
    }
    return layout;
}

inline constexpr ShuffleLayout kShuffleTo3 = MakeShuffleLayout(3);
inline constexpr ShuffleLayout kShuffleTo4 = MakeShuffleLayout(4);

BMP_TARGET_SSSE3 inline __m128i Shuffle32Order(const ByteShuffle& shuffle) {
    const ShuffleLayout& layout = shuffle.outBytes == 3 ? kShuffleTo3 : kShuffleTo4;
    uint32_t index;
    std::memcpy(&index, shuffle.index, sizeof index);
    const __m128i each = _mm_set1_epi32(static_cast<int32_t>(index));
    const __m128i component =
        _mm_and_si128(_mm_shuffle_epi8(each, _mm_load_si128(reinterpret_cast<const __m128i*>(layout.component))),
                      _mm_set1_epi8(3));
    const __m128i start = _mm_load_si128(reinterpret_cast<const __m128i*>(layout.pixelStart));
    return _mm_or_si128(_mm_add_epi8(start, component),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(layout.unused)));
}

}  // namespace bmp
#endif
