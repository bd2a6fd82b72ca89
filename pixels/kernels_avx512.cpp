// The index kernels with AVX-512 byte permutes: 64 indices a step, each
// output byte looked up in its palette plane (256 bytes, four vectors) by
// two two-vector permutes, one for the indices below 128 and one for the
// rest. The planes' bytes are then put together into pixels: 4-byte ones by
// unpacks, 3-byte ones by one permute of the first two planes' bytes and one
// of the third's for each 64 output bytes (by unpacks to 4 bytes and a
// permute down to 3, the kernel's decodes took 15-25 % longer; 4-byte pixels
// by permutes took longer than by unpacks). The last step of a row loads and
// stores under masks, which touch no byte outside the row.
// The kernels to 3-byte pixels (the 24-bit swap, 32-bit pixels to three
// bytes) take 16 pixels a step by one byte permute, and the 5-5-5 packing 32
// by two. 16-bit pixels are unpacked 32 a step, their components paired in
// 16-bit lanes and put together by permutes; fills of one or two 3-byte
// colours store 192 bytes a step. (The other kernels of this level are the
// AVX2 ones: a 512-bit 24-bit to 32-bit kernel made decodes no faster,
// whether or not its stores were aligned to cache lines.)
#include "pixels/kernel_functions.h"

#if defined(__i386__) || defined(__x86_64__)
// GCC 12's 512-bit intrinsics start some results from a deliberately
// undefined vector, which its flow analysis reports (as maybe or surely
// uninitialized, depending on the target).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include <cstring>

namespace bmp {
namespace {

// One output byte of every colour, as the four vectors of its plane.
struct BytePlane {
    __m512i low0, low1, high0, high1;
};

BMP_TARGET_AVX512 inline BytePlane PlaneOf(const uint8_t* plane) {
    return {_mm512_loadu_si512(plane), _mm512_loadu_si512(plane + 64), _mm512_loadu_si512(plane + 128),
            _mm512_loadu_si512(plane + 192)};
}

// The planes of the palette, loaded into vectors once a row, before its
// first store (loaded again at every step, they measured slower).
struct PalettePlanes {
    BytePlane byte[4];
};

// The plane's byte for each of 64 indices; `high` marks those of 128 and up.
BMP_TARGET_AVX512 inline __m512i LookUp(const BytePlane& p, __m512i indices, __mmask64 high) {
    return _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(p.low0, indices, p.low1),
                                  _mm512_permutex2var_epi8(p.high0, indices, p.high1));
}

// The first `bytes` bytes of a vector (all 64 from 64 on).
inline __mmask64 FirstBytes(uint32_t bytes) {
    return bytes >= 64 ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1;
}

// The output bytes of 64 pixels, 64 a vector, in order: 3 or 4 vectors.
struct Pixels64 {
    __m512i part[4];
};

// 64 pixels of 4 bytes from the planes' bytes, 16 pixels a vector. The
// unpacks work within 128-bit lanes: lane L of q0 holds pixels 16L to
// 16L + 3, of q1 the next four, and so on; the lane shuffles put them back.
BMP_TARGET_AVX512 inline Pixels64 Interleave(__m512i b0, __m512i b1, __m512i b2, __m512i b3) {
    const __m512i low01 = _mm512_unpacklo_epi8(b0, b1), high01 = _mm512_unpackhi_epi8(b0, b1);
    const __m512i low23 = _mm512_unpacklo_epi8(b2, b3), high23 = _mm512_unpackhi_epi8(b2, b3);
    const __m512i q0 = _mm512_unpacklo_epi16(low01, low23), q1 = _mm512_unpackhi_epi16(low01, low23);
    const __m512i q2 = _mm512_unpacklo_epi16(high01, high23), q3 = _mm512_unpackhi_epi16(high01, high23);
    // Lanes 0 and 1 of q0, q1 (then q2, q3), and lanes 2 and 3 of them.
    const __m512i t0 = _mm512_shuffle_i32x4(q0, q1, 0x44), t1 = _mm512_shuffle_i32x4(q2, q3, 0x44);
    const __m512i t2 = _mm512_shuffle_i32x4(q0, q1, 0xEE), t3 = _mm512_shuffle_i32x4(q2, q3, 0xEE);
    return {{_mm512_shuffle_i32x4(t0, t1, 0x88), _mm512_shuffle_i32x4(t0, t1, 0xDD), _mm512_shuffle_i32x4(t2, t3, 0x88),
             _mm512_shuffle_i32x4(t2, t3, 0xDD)}};
}

// A byte permute's control, or a table of one byte for each of its output
// bytes: byte k is byteOf(k) for the first `bytes`, 0 past them.
struct PackOrder {
    alignas(64) int8_t byte[64];
};
template <typename ByteOf>
constexpr PackOrder MakeOrder(int32_t bytes, ByteOf byteOf) {
    PackOrder order{};
    for (int32_t k = 0; k < bytes; ++k) order.byte[k] = static_cast<int8_t>(byteOf(k));
    return order;
}

// Where each byte of vector p of 64 pixels of 3 bytes (output bytes 64p to
// 64p + 63) comes from: the first two planes' bytes side by side (0-63 the
// first's, 64-127 the second's), or the third's; and which take the third.
struct ThreeBytePixels {
    PackOrder fromFirstTwo[3];
    PackOrder fromThird[3];
    uint64_t third[3];
};

constexpr ThreeBytePixels MakeThreeBytePixels() {
    ThreeBytePixels orders{};
    for (int32_t p = 0; p < 3; ++p) {
        orders.fromFirstTwo[p] = MakeOrder(64, [p](int32_t k) {
            const int32_t byte = 64 * p + k;
            return byte % 3 < 2 ? byte / 3 + 64 * (byte % 3) : 0;
        });
        orders.fromThird[p] = MakeOrder(64, [p](int32_t k) { return (64 * p + k) / 3; });
        for (int32_t k = 0; k < 64; ++k) orders.third[p] |= uint64_t{(64 * p + k) % 3 == 2} << k;
    }
    return orders;
}

constexpr ThreeBytePixels kThreeBytePixels = MakeThreeBytePixels();

// Where the index of each of the 8 pixels of a 64-bit lane lies, for the
// lane's first source byte in its low byte: the lowest bit of its field (of
// `bits` bits, the leftmost pixel in a byte's top bits); and the source
// byte of each byte of a lane, pixels 8q to 8q + 7 in lane q.
template <uint32_t bits>
struct PackedOrders {
    PackOrder fieldStart;
    PackOrder spread;

    constexpr PackedOrders() : fieldStart(), spread() {
        fieldStart = MakeOrder(64, [](int32_t k) {
            const int32_t bit = (k % 8) * static_cast<int32_t>(bits);
            return bit / 8 * 8 + 8 - bit % 8 - static_cast<int32_t>(bits);
        });
        spread = MakeOrder(64, [](int32_t k) { return k / 8 * static_cast<int32_t>(bits) + k % 8; });
    }
};

// The first `pixels` of 64 indices at src, one a byte: of 8 bits, or of 1,
// 2 or 4, several a source byte, the leftmost in its top bits. Bytes past
// the pixels' bytes are not read.
template <uint32_t bits>
BMP_TARGET_AVX512 inline __m512i IndicesAt(const uint8_t* src, uint32_t pixels) {
    const __m512i bytes = _mm512_maskz_loadu_epi8(FirstBytes((pixels * bits + 7) / 8), src);
    if constexpr (bits == 8) {
        return bytes;
    } else {
        static constexpr PackedOrders<bits> kOrders{};
        const __m512i lanes = _mm512_permutexvar_epi8(_mm512_load_si512(kOrders.spread.byte), bytes);
        const __m512i fields = _mm512_multishift_epi64_epi8(_mm512_load_si512(kOrders.fieldStart.byte), lanes);
        return _mm512_and_si512(fields, _mm512_set1_epi8(static_cast<char>((1u << bits) - 1)));
    }
}

// The output bytes of `components`-byte pixels for 64 indices.
template <uint32_t components>
BMP_TARGET_AVX512 inline Pixels64 ColoursOf(__m512i indices, const PalettePlanes& planes) {
    const __mmask64 high = _mm512_movepi8_mask(indices);
    const __m512i b0 = LookUp(planes.byte[0], indices, high), b1 = LookUp(planes.byte[1], indices, high);
    const __m512i b2 = LookUp(planes.byte[2], indices, high);
    if (components == 4) return Interleave(b0, b1, b2, LookUp(planes.byte[3], indices, high));
    Pixels64 out;
    for (uint32_t p = 0; p < 3; ++p) {
        const ThreeBytePixels& orders = kThreeBytePixels;
        const __m512i firstTwo = _mm512_permutex2var_epi8(b0, _mm512_load_si512(orders.fromFirstTwo[p].byte), b1);
        out.part[p] =
            _mm512_mask_permutexvar_epi8(firstTwo, orders.third[p], _mm512_load_si512(orders.fromThird[p].byte), b2);
    }
    return out;
}

// Whole steps of 64 indices with plain stores, then the rest in a step
// under masks.
template <uint32_t bits, uint32_t components>
BMP_TARGET_AVX512 inline void ExpandIndices(uint8_t* dst, const uint8_t* src, uint32_t count,
                                            const PaletteTable& palette) {
    PalettePlanes planes;
    for (uint32_t k = 0; k < components; ++k) planes.byte[k] = PlaneOf(palette.planes[k]);
    uint32_t i = 0;
    for (; count - i >= 64; i += 64) {
        const Pixels64 out = ColoursOf<components>(IndicesAt<bits>(src + i / 8 * bits, 64), planes);
        uint8_t* at = dst + size_t{i} * components;
        for (uint32_t k = 0; k < components; ++k) _mm512_storeu_si512(at + 64 * k, out.part[k]);
    }
    if (i < count) {
        const uint32_t bytes = (count - i) * components;
        const Pixels64 out = ColoursOf<components>(IndicesAt<bits>(src + i / 8 * bits, count - i), planes);
        uint8_t* at = dst + size_t{i} * components;
        for (uint32_t k = 0; k < components && bytes > 64 * k; ++k)
            _mm512_mask_storeu_epi8(at + 64 * k, FirstBytes(bytes - 64 * k), out.part[k]);
    }
}

// The source byte of each output byte of 16 pixels of 3 bytes, red and blue
// swapped.
constexpr PackOrder kSwapOrder = MakeOrder(48, [](int32_t k) { return k / 3 * 3 + 2 - k % 3; });

// For 16 pixels of 4 bytes into 3-byte pixels: the component of each output
// byte, and the first byte of its pixel.
constexpr PackOrder kComponentOf = MakeOrder(48, [](int32_t k) { return k % 3; });
constexpr PackOrder kPixelStart = MakeOrder(48, [](int32_t k) { return k / 3 * 4; });

// 16 pixels of `inBytes` bytes a step into 3-byte pixels by one byte
// permute: plain loads and stores while 64 bytes lie within both rows (the
// next step overwrites the 16 bytes a store writes past its pixels), then
// steps under masks, which touch no byte past either row.
template <uint32_t inBytes>
BMP_TARGET_AVX512 inline void PermuteTo3(uint8_t* dst, const uint8_t* src, uint32_t count, __m512i order) {
    constexpr uint32_t kReach = 64 / 3 + 1;
    uint32_t i = 0;
    for (; count - i >= kReach; i += 16)
        _mm512_storeu_si512(dst + size_t{i} * 3,
                            _mm512_permutexvar_epi8(order, _mm512_loadu_si512(src + size_t{i} * inBytes)));
    for (; i < count; i += 16) {
        const uint32_t pixels = count - i < 16 ? count - i : 16;
        const __m512i in = _mm512_maskz_loadu_epi8(FirstBytes(inBytes * pixels), src + size_t{i} * inBytes);
        _mm512_mask_storeu_epi8(dst + size_t{i} * 3, FirstBytes(3 * pixels), _mm512_permutexvar_epi8(order, in));
    }
}

// For 32 RGB pixels (96 bytes: bytes 0-63 in one vector, 32-95 in the
// other) into 16-bit lanes: red as the high byte and green as the low one,
// and blue as the low byte (the high one masked to zero).
constexpr int32_t PermuteIndexOf(int32_t byte) { return byte < 64 ? byte : byte + 32; }
constexpr PackOrder kRedGreen = MakeOrder(64, [](int32_t k) { return PermuteIndexOf(k / 2 * 3 + 1 - k % 2); });
constexpr PackOrder kBlue = MakeOrder(64, [](int32_t k) { return PermuteIndexOf(k / 2 * 3 + 2); });

// 32 pixels' 5-5-5 values from their bytes 0-63 in `low` and 32-95 in `high`.
BMP_TARGET_AVX512 inline __m512i Pack555(__m512i low, __m512i high) {
    const __m512i redGreen = _mm512_permutex2var_epi8(low, _mm512_load_si512(kRedGreen.byte), high);
    const __m512i blue =
        _mm512_maskz_permutex2var_epi8(0x5555555555555555ull, low, _mm512_load_si512(kBlue.byte), high);
    const __m512i redBits = _mm512_and_si512(redGreen, _mm512_set1_epi16(static_cast<int16_t>(0xF800)));
    const __m512i greenBits = _mm512_and_si512(redGreen, _mm512_set1_epi16(0x00F8));
    // 0xFE: the OR of all three.
    return _mm512_ternarylogic_epi32(_mm512_srli_epi16(redBits, 1), _mm512_slli_epi16(greenBits, 2),
                                     _mm512_srli_epi16(blue, 3), 0xFE);
}

}  // namespace

// 32 pixels a step by two two-vector byte permutes; the last steps load and
// store under masks, which touch no byte outside the rows.
BMP_TARGET_AVX512 void PackRgb555Avx512(uint8_t* dst, const uint8_t* src, uint32_t count) {
    uint32_t i = 0;
    for (; count - i >= 32; i += 32) {
        const uint8_t* p = src + size_t{i} * 3;
        _mm512_storeu_si512(dst + size_t{i} * 2, Pack555(_mm512_loadu_si512(p), _mm512_loadu_si512(p + 32)));
    }
    if (i < count) {
        const uint32_t bytes = 3 * (count - i);
        const uint8_t* p = src + size_t{i} * 3;
        const __m512i low = _mm512_maskz_loadu_epi8(FirstBytes(bytes), p);
        const __m512i high = _mm512_maskz_loadu_epi8(FirstBytes(bytes > 32 ? bytes - 32 : 0), p + 32);
        _mm512_mask_storeu_epi8(dst + size_t{i} * 2, FirstBytes(2 * (count - i)), Pack555(low, high));
    }
}

BMP_TARGET_AVX512 void SwapRedBlue24Avx512(uint8_t* dst, const uint8_t* src, uint32_t count) {
    PermuteTo3<3>(dst, src, count, _mm512_load_si512(kSwapOrder.byte));
}

// Byte k of vector v of a fill of two alternating 3-byte colours: byte
// (64v + k) % 6 of the pair; 192 bytes hold a whole number of pairs.
constexpr PackOrder kPairOrder[3] = {MakeOrder(64, [](int32_t k) { return k % 6; }),
                                     MakeOrder(64, [](int32_t k) { return (64 + k) % 6; }),
                                     MakeOrder(64, [](int32_t k) { return (128 + k) % 6; })};

// 192 bytes a step, then the rest by three stores under masks, which touch
// no byte past the pixels (and leave the fill without a branch on how many
// bytes are left, which varies from run to run).
BMP_TARGET_AVX512 void Fill24PairAvx512(uint8_t* dst, uint32_t first, uint32_t second, uint32_t count) {
    const uint64_t pair = (first & 0xFFFFFFu) | (uint64_t{second & 0xFFFFFFu} << 24);
    const __m512i both = _mm512_set1_epi64(static_cast<long long>(pair));
    __m512i pattern[3];
    for (uint32_t v = 0; v < 3; ++v) pattern[v] = _mm512_permutexvar_epi8(_mm512_load_si512(kPairOrder[v].byte), both);
    const uint64_t bytes = uint64_t{count} * 3;
    uint64_t at = 0;
    for (; bytes - at >= 192; at += 192)
        for (uint32_t v = 0; v < 3; ++v) _mm512_storeu_si512(dst + at + 64 * v, pattern[v]);
    const uint32_t left = static_cast<uint32_t>(bytes - at);
    for (uint32_t v = 0; v < 3; ++v)
        _mm512_mask_storeu_epi8(dst + at + 64 * v, FirstBytes(left > 64 * v ? left - 64 * v : 0), pattern[v]);
}

BMP_TARGET_AVX512 void Fill24Avx512(uint8_t* dst, uint32_t colour, uint32_t count) {
    Fill24PairAvx512(dst, colour, colour, count);
}

BMP_TARGET_AVX512 void Shuffle32Avx512(uint8_t* dst, const uint8_t* src, uint32_t count, const ByteShuffle& shuffle) {
    if (shuffle.outBytes != 3) {
        // 4-byte pixels: 32-byte steps are as fast, the stores setting the pace.
        Shuffle32Avx2(dst, src, count, shuffle);
        return;
    }
    // Output byte k takes byte index[k % 3] of pixel k / 3: made by vector
    // steps, since a row of a few hundred pixels takes only a few dozen.
    uint32_t index;
    std::memcpy(&index, shuffle.index, sizeof index);
    const __m512i each = _mm512_set1_epi32(static_cast<int32_t>(index));
    const __m512i component =
        _mm512_and_si512(_mm512_permutexvar_epi8(_mm512_load_si512(kComponentOf.byte), each), _mm512_set1_epi8(3));
    PermuteTo3<4>(dst, src, count, _mm512_add_epi8(_mm512_load_si512(kPixelStart.byte), component));
}

namespace {

// One field's steps for 32 16-bit lanes at once.
struct Field16 {
    __m128i shift, drop, keep;
    __m512i mask, repeat;
};

BMP_TARGET_AVX512 inline Field16 Field16Of(const FieldSteps& f) {
    // Shifts of 16 or more clear a lane, as the plain kernel's wider shift
    // clears the field.
    return {_mm_cvtsi32_si128(static_cast<int32_t>(f.shift)), _mm_cvtsi32_si128(static_cast<int32_t>(f.drop)),
            _mm_cvtsi32_si128(static_cast<int32_t>(f.keep)), _mm512_set1_epi16(static_cast<int16_t>(f.mask & 0xFFFF)),
            _mm512_set1_epi16(static_cast<int16_t>(f.repeat))};
}

// The field's 8-bit value in the low byte of each lane (the high byte 0).
BMP_TARGET_AVX512 inline __m512i Component16(__m512i pixels, const Field16& f) {
    const __m512i field = _mm512_srl_epi16(_mm512_and_si512(_mm512_srl_epi16(pixels, f.shift), f.mask), f.drop);
    return _mm512_srl_epi16(_mm512_mullo_epi16(field, f.repeat), f.keep);
}

// Where each output byte of 32 pixels comes from, vector p holding output
// bytes 64p to 64p + 63 (of 96 or 128): the pixels' first two components
// side by side in 16-bit lanes (bytes 0-63), then the others likewise
// (64-127).
template <uint32_t components>
constexpr PackOrder MakeUnpack16Order(int32_t part) {
    return MakeOrder(64, [part](int32_t k) {
        const int32_t byte = 64 * part + k, pixel = byte / static_cast<int32_t>(components);
        const int32_t component = byte % static_cast<int32_t>(components);
        return component < 2 ? 2 * pixel + component : 64 + 2 * pixel + component - 2;
    });
}

template <uint32_t components>
struct Unpack16Orders {
    PackOrder part[2];
    constexpr Unpack16Orders() : part{MakeUnpack16Order<components>(0), MakeUnpack16Order<components>(1)} {}
};

// 32 pixels a step, the last under masks, which touch no byte outside the
// rows: the components in 16-bit lanes, paired (red and green, blue and
// alpha), and the output bytes put together from the pairs by one
// two-vector permute for each 64 (of 96 or 128).
template <uint32_t components>
BMP_TARGET_AVX512 inline void Unpack16Pixels(uint8_t* dst, const uint8_t* src, uint32_t count,
                                             const PixelFields& fields) {
    static constexpr Unpack16Orders<components> kOrders{};
    const Field16 red = Field16Of(fields.field[0]), green = Field16Of(fields.field[1]);
    const Field16 blue = Field16Of(fields.field[2]), opacity = Field16Of(fields.field[components - 1]);
    const __m512i order[2] = {_mm512_load_si512(kOrders.part[0].byte), _mm512_load_si512(kOrders.part[1].byte)};
    for (uint32_t i = 0; i < count; i += 32) {
        const uint32_t pixels = count - i < 32 ? count - i : 32;
        const __m512i in = _mm512_maskz_loadu_epi8(FirstBytes(2 * pixels), src + 2 * size_t{i});
        const __m512i rg = _mm512_or_si512(Component16(in, red), _mm512_slli_epi16(Component16(in, green), 8));
        __m512i ba = Component16(in, blue);
        if (components == 4) ba = _mm512_or_si512(ba, _mm512_slli_epi16(Component16(in, opacity), 8));
        uint8_t* out = dst + size_t{i} * components;
        const __m512i first = _mm512_permutex2var_epi8(rg, order[0], ba);
        const __m512i second = _mm512_permutex2var_epi8(rg, order[1], ba);
        if (pixels == 32) {
            _mm512_storeu_si512(out, first);
            if (components == 4)
                _mm512_storeu_si512(out + 64, second);
            else
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm512_castsi512_si256(second));
        } else {
            const uint32_t bytes = pixels * components;
            _mm512_mask_storeu_epi8(out, FirstBytes(bytes), first);
            _mm512_mask_storeu_epi8(out + 64, FirstBytes(bytes > 64 ? bytes - 64 : 0), second);
        }
    }
}

}  // namespace

BMP_TARGET_AVX512 void Unpack16Avx512(uint8_t* dst, const uint8_t* src, uint32_t count, const uint32_t* masks,
                                      uint32_t components) {
    const PixelFields fields = FieldsFor16(masks, components);
    if (components == 4)
        Unpack16Pixels<4>(dst, src, count, fields);
    else
        Unpack16Pixels<3>(dst, src, count, fields);
}

BMP_TARGET_AVX512 void Expand8Avx512(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette) {
    ExpandIndices<8, 3>(dst, src, count, palette);
}

BMP_TARGET_AVX512 void Expand8To32Avx512(uint8_t* dst, const uint8_t* src, uint32_t count,
                                         const PaletteTable& palette) {
    ExpandIndices<8, 4>(dst, src, count, palette);
}

namespace {

template <uint32_t components>
BMP_TARGET_AVX512 inline void ExpandPackedBits(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t bits,
                                               const PaletteTable& palette) {
    if (bits == 4)
        ExpandIndices<4, components>(dst, src, count, palette);
    else if (bits == 2)
        ExpandIndices<2, components>(dst, src, count, palette);
    else
        ExpandIndices<1, components>(dst, src, count, palette);
}

}  // namespace

BMP_TARGET_AVX512 void ExpandPackedAvx512(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t bits,
                                          const PaletteTable& palette) {
    ExpandPackedBits<3>(dst, src, count, bits, palette);
}

BMP_TARGET_AVX512 void ExpandPackedTo32Avx512(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t bits,
                                              const PaletteTable& palette) {
    ExpandPackedBits<4>(dst, src, count, bits, palette);
}

}  // namespace bmp
#endif
