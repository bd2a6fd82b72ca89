// The kernels of every level by name, for the tables in row_kernels.cpp and
// for the vector kernels, which finish the last pixels of a row with the
// plain ones. Signatures as in RowKernels.
#pragma once

#include "pixels/row_kernels.h"
#include "pixels/simd_target.h"

namespace bmp {

void SwapRedBlue24Plain(uint8_t* dst, const uint8_t* src, uint32_t count);
void SwapRedBlueTo32Plain(uint8_t* dst, const uint8_t* src, uint32_t count);
void Shuffle32Plain(uint8_t* dst, const uint8_t* src, uint32_t count, const ByteShuffle& shuffle);
void Expand8Plain(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette);
void PackRgb555Plain(uint8_t* dst, const uint8_t* src, uint32_t count);
void Fill24Plain(uint8_t* dst, uint32_t colour, uint32_t count);
void Unpack16Plain(uint8_t* dst, const uint8_t* src, uint32_t count, const uint32_t* masks, uint32_t components);
// Expand8To32Avx2 hands over rows of fewer than 8 pixels, which are too short for its closing step
// over the last eight.
void Expand8To32Plain(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette);
void Fill24PairPlain(uint8_t* dst, uint32_t first, uint32_t second, uint32_t count);
void PaletteEntriesPlain(uint8_t* dst, const uint8_t* src, uint32_t count);

// The byte shuffle of four palette entries (16 bytes) into four receptor
// entries (32): the source byte of each output byte, 0x80 for a zero (both
// SSSE3's shuffle and NEON's table lookup give 0 for it).
inline constexpr uint8_t kPaletteEntryShuffle[32] = {
    0x80, 0x80, 2,  2,  1, 1, 0, 0, 0x80, 0x80, 6,  6,  5,  5,  4,  4,
    0x80, 0x80, 10, 10, 9, 9, 8, 8, 0x80, 0x80, 14, 14, 13, 13, 12, 12};

#if defined(__i386__) || defined(__x86_64__)
// Also finishes rows for SwapRedBlue24Avx2, whose steps need 31 readable bytes for ten pixels: of
// a 20-pixel row (60 bytes), it gets the last ten.
void SwapRedBlue24Ssse3(uint8_t* dst, const uint8_t* src, uint32_t count);
void SwapRedBlueTo32Ssse3(uint8_t* dst, const uint8_t* src, uint32_t count);
void Shuffle32Ssse3(uint8_t* dst, const uint8_t* src, uint32_t count, const ByteShuffle& shuffle);
void Expand8Ssse3(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette);
void PackRgb555Ssse3(uint8_t* dst, const uint8_t* src, uint32_t count);
void Fill24Ssse3(uint8_t* dst, uint32_t colour, uint32_t count);
void Fill24PairSsse3(uint8_t* dst, uint32_t first, uint32_t second, uint32_t count);
void PaletteEntriesSsse3(uint8_t* dst, const uint8_t* src, uint32_t count);

void SwapRedBlue24Avx2(uint8_t* dst, const uint8_t* src, uint32_t count);
// Rows under 18 pixels end in the SSSE3 kernel, because a closing step 16 pixels back loads from
// 52 bytes before the row's end. With 25 pixels, nine remain after two steps, and pixels 9-16 and
// 17-24 are stored.
void SwapRedBlueTo32Avx2(uint8_t* dst, const uint8_t* src, uint32_t count);
void Shuffle32Avx2(uint8_t* dst, const uint8_t* src, uint32_t count, const ByteShuffle& shuffle);
void Expand8Avx2(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette);
void Expand8To32Avx2(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette);
// A step needs 18 pixels left although it packs 16: its last load ends at byte 52, and 17 pixels
// have only 51.
void PackRgb555Avx2(uint8_t* dst, const uint8_t* src, uint32_t count);
// With 33 pixels of 3 bytes, one step leaves 17, so an exact step does pixels 16-31 and another
// 17-32.
void Unpack16Avx2(uint8_t* dst, const uint8_t* src, uint32_t count, const uint32_t* masks, uint32_t components);

// src and dst must not be the same row: a plain store writes 16 bytes past its pixels before the
// next step loads its own.
void SwapRedBlue24Avx512(uint8_t* dst, const uint8_t* src, uint32_t count);
// Low bits are cut off, not rounded: red 0xFF, green 0x80, blue 0x08 give 0x7E01.
void PackRgb555Avx512(uint8_t* dst, const uint8_t* src, uint32_t count);
void Shuffle32Avx512(uint8_t* dst, const uint8_t* src, uint32_t count, const ByteShuffle& shuffle);
// Reads palette.planes, whereas Expand8Avx2 reads palette.colours, so a table must hold the same
// colours in both.
void Expand8Avx512(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette);
void Expand8To32Avx512(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette);
void Unpack16Avx512(uint8_t* dst, const uint8_t* src, uint32_t count, const uint32_t* masks, uint32_t components);
void Fill24Avx512(uint8_t* dst, uint32_t colour, uint32_t count);
// count is in pixels, not pairs, so 3 gives first, second, first. A colour's lowest byte is stored
// first and its top byte is ignored.
void Fill24PairAvx512(uint8_t* dst, uint32_t first, uint32_t second, uint32_t count);
// Any bits other than 4 or 2 are taken as 1, so 8-bit indices must go to Expand8Avx512. At 2 bits,
// byte 0x1B gives indices 0, 1, 2, 3.
void ExpandPackedAvx512(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t bits, const PaletteTable& palette);
void ExpandPackedTo32Avx512(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t bits,
                            const PaletteTable& palette);
#endif

#ifdef BMP_SIMD_NEON
void SwapRedBlue24Neon(uint8_t* dst, const uint8_t* src, uint32_t count);
void SwapRedBlueTo32Neon(uint8_t* dst, const uint8_t* src, uint32_t count);
void Shuffle32Neon(uint8_t* dst, const uint8_t* src, uint32_t count, const ByteShuffle& shuffle);
void Expand8Neon(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette);
void PackRgb555Neon(uint8_t* dst, const uint8_t* src, uint32_t count);
void Fill24Neon(uint8_t* dst, uint32_t colour, uint32_t count);
void Expand8To32Neon(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette);
void Fill24PairNeon(uint8_t* dst, uint32_t first, uint32_t second, uint32_t count);
void PaletteEntriesNeon(uint8_t* dst, const uint8_t* src, uint32_t count);
void Unpack16Neon(uint8_t* dst, const uint8_t* src, uint32_t count, const uint32_t* masks, uint32_t components);
#endif

}  // namespace bmp
