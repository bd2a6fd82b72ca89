// AVX2 kernels: 24-bit swaps ten pixels a step, 24-bit to 32-bit (one load a
// step) and 32-bit shuffles eight a step, palette lookups by scalar loads
// inserted into vectors (faster here than gathers), and 16-bit fields and
// 5-5-5 packing sixteen pixels a step. Loops walk pointers and take two
// steps a turn where that pays. Loads and stores are unaligned and lie
// wholly inside the row's bytes; the last pixels of a row are done by the
// SSSE3 or plain kernels, or, for 24-bit to 32-bit, palette lookups to
// 32-bit and 16-bit fields, by a step over the row's last pixels that stores
// some again. No 256-bit value lives across a call.
#include "pixels/kernel_functions.h"
#include "pixels/shuffle_order.h"
#include "pixels/simd_target.h"

#ifdef BMP_SIMD_X86
#include <immintrin.h>

#include <cstring>

namespace bmp {
namespace {

BMP_TARGET_AVX2 inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
BMP_TARGET_AVX2 inline __m256i Load32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
BMP_TARGET_AVX2 inline void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
BMP_TARGET_AVX2 inline void Store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// 16 bytes at p and 16 at p + offset, as the two halves of one vector.
BMP_TARGET_AVX2 inline __m256i LoadHalves(const uint8_t* p, size_t offset) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(p)), Load16(p + offset), 1);
}

// The pixels of `size` bytes from `start` to `at`.
inline uint32_t Done(const uint8_t* at, const uint8_t* start, uint32_t size) {
    return static_cast<uint32_t>(static_cast<size_t>(at - start) / size);
}

// Ten pixels: two 16-byte halves, 15 bytes of each final. The low half is
// stored first: the high half then overwrites its 16th byte.
BMP_TARGET_AVX2 inline void Swap24Step(uint8_t* out, const uint8_t* in, __m256i order) {
    const __m256i s = _mm256_shuffle_epi8(LoadHalves(in, 15), order);
    Store16(out, _mm256_castsi256_si128(s));
    Store16(out + 15, _mm256_extracti128_si256(s, 1));
}

// Eight pixels: 24 bytes in, 32 out. The first of a row takes its two
// 12-byte halves by two 16-byte loads; every later one by one 32-byte load
// from 4 bytes before them, whose low lane then holds the first half 4
// bytes in and whose high lane holds the second half at its start.
BMP_TARGET_AVX2 inline void SwapTo32FirstStep(uint8_t* out, const uint8_t* in, __m256i order, __m256i alpha) {
    Store32(out, _mm256_or_si256(_mm256_shuffle_epi8(LoadHalves(in, 12), order), alpha));
}
BMP_TARGET_AVX2 inline void SwapTo32Step(uint8_t* out, const uint8_t* in, __m256i order, __m256i alpha) {
    Store32(out, _mm256_or_si256(_mm256_shuffle_epi8(Load32(in - 4), order), alpha));
}

}  // namespace

BMP_TARGET_AVX2 void SwapRedBlue24Avx2(uint8_t* dst, const uint8_t* src, uint32_t count) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15, 2, 1, 0, 5, 4, 3, 8,
                                           7, 6, 11, 10, 9, 14, 13, 12, 15);
    const size_t bytes = size_t{count} * 3;
    const uint8_t* in = src;
    uint8_t* out = dst;
    for (; static_cast<size_t>(in - src) + 61 <= bytes; in += 60, out += 60) {
        Swap24Step(out, in, order);
        Swap24Step(out + 30, in + 30, order);
    }
    for (; static_cast<size_t>(in - src) + 31 <= bytes; in += 30, out += 30) Swap24Step(out, in, order);
    SwapRedBlue24Ssse3(out, in, count - Done(in, src, 3));
}

BMP_TARGET_AVX2 void SwapRedBlueTo32Avx2(uint8_t* dst, const uint8_t* src, uint32_t count) {
    const __m256i first = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1, 5, 4, 3,
                                           -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m256i order = _mm256_setr_epi8(6, 5, 4, -1, 9, 8, 7, -1, 12, 11, 10, -1, 15, 14, 13, -1, 2, 1, 0, -1, 5, 4,
                                           3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const size_t bytes = size_t{count} * 3;
    const uint8_t* in = src;
    uint8_t* out = dst;
    // Every step reads up to 28 bytes past its first pixel.
    if (bytes >= 28) {
        SwapTo32FirstStep(out, in, first, alpha);
        in += 24;
        out += 32;
    }
    for (; static_cast<size_t>(in - src) + 52 <= bytes; in += 48, out += 64) {
        SwapTo32Step(out, in, order, alpha);
        SwapTo32Step(out + 32, in + 24, order, alpha);
    }
    for (; static_cast<size_t>(in - src) + 28 <= bytes; in += 24, out += 32) SwapTo32Step(out, in, order, alpha);
    // The last pixels (at most nine) by steps over the row's last eight and,
    // for nine, the eight before them, which store again what earlier steps
    // stored. Both halves are loaded from 4 bytes before their pixels, so
    // that no load passes the row's end; from 18 pixels on, none starts
    // before the row either.
    const uint32_t left = count - Done(in, src, 3);
    if (left == 0) return;
    if (count < 18) {
        SwapRedBlueTo32Ssse3(out, in, left);
        return;
    }
    const __m256i tail = _mm256_broadcastsi128_si256(_mm256_castsi256_si128(order));
    for (uint32_t back = left > 8 ? 16 : 8; back > 0; back -= 8) {
        const uint8_t* from = src + bytes - 3 * size_t{back};
        Store32(dst + 4 * size_t{count - back},
                _mm256_or_si256(_mm256_shuffle_epi8(LoadHalves(from - 4, 12), tail), alpha));
    }
}

// Eight pixels a step: 32 bytes in; 32 out, or 24 out as two 12-byte halves
// each stored as 16 (the next store overwrites the rest).
BMP_TARGET_AVX2 void Shuffle32Avx2(uint8_t* dst, const uint8_t* src, uint32_t count, const ByteShuffle& shuffle) {
    const uint32_t pixelBytes = shuffle.outBytes;
    const __m256i order = _mm256_broadcastsi128_si256(Shuffle32Order(shuffle));
    const size_t inBytes = size_t{count} * 4;
    const uint8_t* in = src;
    uint8_t* out = dst;
    if (pixelBytes == 4) {
        for (; static_cast<size_t>(in - src) + 64 <= inBytes; in += 64, out += 64) {
            Store32(out, _mm256_shuffle_epi8(Load32(in), order));
            Store32(out + 32, _mm256_shuffle_epi8(Load32(in + 32), order));
        }
        for (; static_cast<size_t>(in - src) + 32 <= inBytes; in += 32, out += 32)
            Store32(out, _mm256_shuffle_epi8(Load32(in), order));
    } else {
        // 24 bytes out a step, the second store reaching 28.
        const size_t rowBytes = size_t{count} * 3;
        for (; static_cast<size_t>(out - dst) + 28 <= rowBytes; in += 32, out += 24) {
            const __m256i s = _mm256_shuffle_epi8(Load32(in), order);
            Store16(out, _mm256_castsi256_si128(s));
            Store16(out + 12, _mm256_extracti128_si256(s, 1));
        }
    }
    Shuffle32Ssse3(out, in, count - Done(in, src, 4), shuffle);
}

namespace {

// Eight RGB pixels, four in each half (bytes 0-11 of 16 at p and at p + 12),
// as 5-5-5 values: the first 8 bytes of each half.
BMP_TARGET_AVX2 inline __m256i Pack555Eight(const uint8_t* p) {
    // In each half: red and green of the four pixels as 16-bit lanes (red
    // the high byte), then their blue as 16-bit lanes.
    const __m256i order = _mm256_setr_epi8(1, 0, 4, 3, 7, 6, 10, 9, 2, -1, 5, -1, 8, -1, 11, -1, 1, 0, 4, 3, 7, 6, 10,
                                           9, 2, -1, 5, -1, 8, -1, 11, -1);
    const __m256i x = _mm256_shuffle_epi8(LoadHalves(p, 12), order);
    const __m256i red = _mm256_srli_epi16(_mm256_and_si256(x, _mm256_set1_epi16(static_cast<int16_t>(0xF800))), 1);
    const __m256i green = _mm256_slli_epi16(_mm256_and_si256(x, _mm256_set1_epi16(0x00F8)), 2);
    const __m256i blue = _mm256_srli_epi16(_mm256_srli_si256(x, 8), 3);
    return _mm256_or_si256(_mm256_or_si256(red, green), blue);
}

}  // namespace

// Sixteen pixels a step: two groups of eight, whose halves' first 8 bytes
// are put in order. Every load ends within the row.
BMP_TARGET_AVX2 void PackRgb555Avx2(uint8_t* dst, const uint8_t* src, uint32_t count) {
    uint32_t i = 0;
    for (; count - i >= 18; i += 16) {
        const uint8_t* p = src + size_t{i} * 3;
        const __m256i halves = _mm256_unpacklo_epi64(Pack555Eight(p), Pack555Eight(p + 24));
        Store32(dst + size_t{i} * 2, _mm256_permute4x64_epi64(halves, 0xD8));
    }
    PackRgb555Ssse3(dst + size_t{i} * 2, src + size_t{i} * 3, count - i);
}

namespace {

// The colours of four indices, one 32-bit lane each.
BMP_TARGET_AVX2 inline __m128i Colours4(uint64_t indices, const uint32_t* table) {
    __m128i v = _mm_cvtsi32_si128(static_cast<int32_t>(table[indices & 0xFF]));
    v = _mm_insert_epi32(v, static_cast<int32_t>(table[(indices >> 8) & 0xFF]), 1);
    v = _mm_insert_epi32(v, static_cast<int32_t>(table[(indices >> 16) & 0xFF]), 2);
    return _mm_insert_epi32(v, static_cast<int32_t>(table[(indices >> 24) & 0xFF]), 3);
}

inline uint64_t Load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

// Eight pixels a step: eight indices in one load, their colours loaded one
// by one into two vectors, each packed to 12 bytes and stored as 16 (the
// next store overwrites the rest).
BMP_TARGET_AVX2 void Expand8Avx2(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette) {
    const uint32_t* table = palette.colours;
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const uint8_t* in = src;
    uint8_t* out = dst;
    const size_t outBytes = size_t{count} * 3;
    for (; static_cast<size_t>(out - dst) + 28 <= outBytes; in += 8, out += 24) {
        const uint64_t indices = Load8(in);
        Store16(out, _mm_shuffle_epi8(Colours4(indices, table), pack));
        Store16(out + 12, _mm_shuffle_epi8(Colours4(indices >> 32, table), pack));
    }
    Expand8Ssse3(out, in, count - Done(in, src, 1), palette);
}

namespace {

BMP_TARGET_AVX2 inline void Expand8To32Step(uint8_t* out, const uint8_t* in, const uint32_t* table) {
    const uint64_t indices = Load8(in);
    Store32(out, _mm256_inserti128_si256(_mm256_castsi128_si256(Colours4(indices, table)),
                                         Colours4(indices >> 32, table), 1));
}

}  // namespace

// Eight pixels a step, as Expand8Avx2 without the packing: one 32-byte store.
// The last pixels of a row of eight or more by a step over its last eight,
// which stores again what the steps before stored.
BMP_TARGET_AVX2 void Expand8To32Avx2(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette) {
    if (count < 8) {
        Expand8To32Plain(dst, src, count, palette);
        return;
    }
    const uint32_t* table = palette.colours;
    const uint8_t* in = src;
    uint8_t* out = dst;
    for (; static_cast<size_t>(in - src) + 8 <= count; in += 8, out += 32) Expand8To32Step(out, in, table);
    if (in != src + count) Expand8To32Step(dst + 4 * size_t{count - 8}, src + count - 8, table);
}

namespace {

// One field's steps for sixteen 16-bit lanes at once.
struct Lanes16 {
    __m128i shift, drop, keep;
    __m256i mask, repeat;
};

BMP_TARGET_AVX2 inline Lanes16 LanesOf(const FieldSteps& f) {
    // Shifts of 16 or more clear a lane, as the plain kernel's wider shift
    // clears the field.
    return {_mm_cvtsi32_si128(static_cast<int32_t>(f.shift)), _mm_cvtsi32_si128(static_cast<int32_t>(f.drop)),
            _mm_cvtsi32_si128(static_cast<int32_t>(f.keep)), _mm256_set1_epi16(static_cast<int16_t>(f.mask & 0xFFFF)),
            _mm256_set1_epi16(static_cast<int16_t>(f.repeat))};
}

// The field's 8-bit value in the low byte of each lane (the high byte 0).
BMP_TARGET_AVX2 inline __m256i Component(__m256i pixels, const Lanes16& f) {
    const __m256i field = _mm256_srl_epi16(_mm256_and_si256(_mm256_srl_epi16(pixels, f.shift), f.mask), f.drop);
    return _mm256_srl_epi16(_mm256_mullo_epi16(field, f.repeat), f.keep);
}

// Sixteen pixels: each field in 16-bit lanes; the components paired into
// lanes (red and green, blue and alpha) and interleaved into 32-bit pixels,
// which are stored as they are (RGBA, 64 bytes) or packed to 3 bytes (48
// bytes, the last store reaching 4 past them).
struct Unpack16Step {
    Lanes16 red, green, blue, opacity;
    __m256i pack;
    bool alpha;

    BMP_TARGET_AVX2 explicit Unpack16Step(const PixelFields& fields)
        : red(LanesOf(fields.field[0])),
          green(LanesOf(fields.field[1])),
          blue(LanesOf(fields.field[2])),
          opacity(LanesOf(fields.field[fields.components == 4 ? 3 : 2])),
          pack(_mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10,
                                12, 13, 14, -1, -1, -1, -1)),
          alpha(fields.components == 4) {}

    // `exact`: the 3-byte pixels' last piece is stored as 12 bytes, so that
    // the step writes its 48 bytes and nothing past them.
    template <bool exact = false>
    BMP_TARGET_AVX2 void Run(uint8_t* out, const uint8_t* in) const {
        const __m256i pixels = Load32(in);
        const __m256i rg = _mm256_or_si256(Component(pixels, red), _mm256_slli_epi16(Component(pixels, green), 8));
        __m256i ba = Component(pixels, blue);
        if (alpha) ba = _mm256_or_si256(ba, _mm256_slli_epi16(Component(pixels, opacity), 8));
        // Pixels 0-3 and 8-11, then 4-7 and 12-15.
        const __m256i low = _mm256_unpacklo_epi16(rg, ba), high = _mm256_unpackhi_epi16(rg, ba);
        if (alpha) {
            Store32(out, _mm256_permute2x128_si256(low, high, 0x20));
            Store32(out + 32, _mm256_permute2x128_si256(low, high, 0x31));
        } else {
            const __m256i low3 = _mm256_shuffle_epi8(low, pack), high3 = _mm256_shuffle_epi8(high, pack);
            Store16(out, _mm256_castsi256_si128(low3));
            Store16(out + 12, _mm256_castsi256_si128(high3));
            Store16(out + 24, _mm256_extracti128_si256(low3, 1));
            const __m128i last = _mm256_extracti128_si256(high3, 1);
            if (exact) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 36), last);
                const int32_t end = _mm_extract_epi32(last, 2);
                std::memcpy(out + 44, &end, sizeof end);
            } else {
                Store16(out + 36, last);
            }
        }
    }
};

}  // namespace

// Sixteen pixels a step. The last pixels of a row of 16 or more by a step
// over its last 16, which stores again what the steps before stored; of a
// shorter row, through the same step on copies, so that no table is built
// for them.
BMP_TARGET_AVX2 void Unpack16Avx2(uint8_t* dst, const uint8_t* src, uint32_t count, const uint32_t* masks,
                                  uint32_t components) {
    const PixelFields fields = FieldsFor16(masks, components);
    const Unpack16Step step(fields);
    const size_t size = components, outBytes = size_t{count} * size, reach = step.alpha ? 64 : 52;
    const uint8_t* in = src;
    uint8_t* out = dst;
    for (; static_cast<size_t>(out - dst) + reach <= outBytes; in += 32, out += 16 * size) step.Run(out, in);
    if (count >= 16 && in != src + 2 * size_t{count}) {
        // The steps stop up to 17 pixels before the end.
        if (count - Done(in, src, 2) > 16) step.Run<true>(out, in);
        step.Run<true>(dst + size * (count - 16), src + 2 * size_t{count - 16});
        return;
    }
    for (uint32_t left = count - Done(in, src, 2); left > 0;) {
        const uint32_t n = left < 16 ? left : 16;
        alignas(32) uint8_t pixels[32] = {};
        alignas(32) uint8_t bytes[64];
        std::memcpy(pixels, in, size_t{n} * 2);
        step.Run(bytes, pixels);
        std::memcpy(out, bytes, size_t{n} * size);
        in += size_t{n} * 2;
        out += size_t{n} * size;
        left -= n;
    }
}

}  // namespace bmp

#endif
