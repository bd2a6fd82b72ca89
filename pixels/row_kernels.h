// The inner loops of the row converters, in one table per instruction level:
// plain C++ (the reference every other level must match byte for byte),
// SSSE3, AVX2 and AVX-512 on x86, NEON on ARM64. Like the converters, each reads and writes exactly the
// bytes `count` pixels need: wide loads and stores stay inside those bytes,
// and the last pixels of a row are done one at a time.
#pragma once

#include "pixels/cpu_level.h"

#include <cstdint>

namespace bmp {

// Output byte k of each pixel is input byte index[k] of the pixel: input
// pixels of 4 bytes, output pixels of `outBytes` (3 or 4) bytes.
struct ByteShuffle {
    uint8_t index[4];
    uint32_t outBytes;
};

// How one component comes out of a stored pixel: shifted down, masked to
// its field, the field's bits below its top 8 dropped, then widened to 8
// bits by a multiply that repeats those bits and a shift that keeps the top
// 8 of the repeats. (pixel >> shift & mask) >> drop is at most 255, and so
// is its product with `repeat` shifted down by `keep`.
struct FieldSteps {
    uint32_t shift, mask, drop, repeat, keep;
};

// The fields of 3 (red, green, blue) or 4 (and alpha) output bytes.
struct PixelFields {
    FieldSteps field[4];
    uint32_t components;
};

// The fields of 16-bit pixels for 3 or 4 masks (red, green, blue, alpha),
// each its lowest run of set bits within the 16: a field narrower than 8
// bits is widened by repeating its bits, a wider one keeps its top 8, an
// empty one gives 0.
PixelFields FieldsFor16(const uint32_t* masks, uint32_t components);

// A palette as the index kernels take it: colour i's output bytes in
// colours[i] (byte k in bits 8k to 8k + 7), and the same bytes as planes,
// byte k of colour i at planes[k][i], for kernels that look up many indices
// with one instruction.
struct PaletteTable {
    uint32_t colours[256];
    uint8_t planes[4][256];

    // colours[i] = from[i] for all 256, and the planes from them.
    void Set(const uint32_t* from);
};

struct RowKernels {
    // Bytes 0 and 2 of each 3-byte pixel exchanged.
    void (*swapRedBlue24)(uint8_t* dst, const uint8_t* src, uint32_t count);
    // 3-byte pixels to 4-byte pixels, bytes 0 and 2 exchanged, the fourth 255.
    void (*swapRedBlueTo32)(uint8_t* dst, const uint8_t* src, uint32_t count);
    // 4-byte pixels to 3- or 4-byte pixels by byte positions.
    void (*shuffle32)(uint8_t* dst, const uint8_t* src, uint32_t count, const ByteShuffle& shuffle);
    // One index a byte to 3-byte colours: colour i's in the low 3 bytes of palette.colours[i].
    void (*expand8)(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette);
    // RGB bytes to 16-bit 5-5-5, the low 3 bits of each component dropped.
    void (*packRgb555)(uint8_t* dst, const uint8_t* src, uint32_t count);
    // `count` copies of one 3-byte colour, the low 3 bytes of `colour`.
    void (*fill24)(uint8_t* dst, uint32_t colour, uint32_t count);
    // Little-endian 16-bit pixels to `components` (3 or 4) bytes, one per
    // mask of masks[0..components), as UnpackMasked16ToRGB(A) describes.
    void (*unpack16)(uint8_t* dst, const uint8_t* src, uint32_t count, const uint32_t* masks, uint32_t components);
    // One index a byte to 4-byte colours: palette.colours[i] holds colour i's 4 bytes.
    void (*expand8To32)(uint8_t* dst, const uint8_t* src, uint32_t count, const PaletteTable& palette);
    // `count` 3-byte pixels alternating two colours, `first` first.
    void (*fill24Pair)(uint8_t* dst, uint32_t first, uint32_t second, uint32_t count);
    // A file's 4-byte colour-table entries (blue, green, red, a byte never
    // read) to the receptor's 8-byte PaletteEntry16: flags 0, then red,
    // green and blue times 257, which is each byte twice.
    void (*paletteEntries)(uint8_t* dst, const uint8_t* src, uint32_t count);
    // Indices of `bits` (1, 2 or 4) bits, several a byte, the leftmost in
    // its top bits, to 3- or 4-byte colours as expand8 and expand8To32 make
    // them; reads (count * bits + 7) / 8 bytes. Null where the level has
    // none: the palette's tables of each byte's colours serve (see
    // PaletteLookup).
    void (*expandPacked)(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t bits, const PaletteTable& palette);
    void (*expandPackedTo32)(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t bits,
                             const PaletteTable& palette);
};

const RowKernels& KernelsFor(CpuLevel level);  // a level the processor supports
const RowKernels& FastKernels();                 // those of BestCpuLevel()

}  // namespace bmp
