/*
 * Dithers a row of RGB bytes to one-byte 3-3-2 colours. Each pixel is shifted by a running error
 * per channel, and what the chosen level missed is carried to the next pixel. The generator is
 * seeded from the row index before the first draw.
 */
#include "tests/support/dither_reference.h"

#include "writer/dither/palette332.h"

namespace testing {
namespace {

int32_t ClampByte(int32_t value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

}  // namespace

using bmp::DitherGenerator;
using bmp::Level2;
using bmp::Level3;

void DitherRowPlain(DitherGenerator& generator, uint8_t* dst, const uint8_t* src, int32_t count, int32_t rowIndex) {
    generator.SeedForRow(static_cast<uint32_t>(rowIndex));

    uint32_t runLeft = 0;
    int32_t errRed = 0, errGreen = 0, errBlue = 0;
    for (int32_t i = 0; i < count; ++i, src += 3) {
        if (runLeft == 0) {
            // A run starts from fresh offsets; the previous run's error is dropped.
            errRed = static_cast<int32_t>(generator.Next() % 63u) - 31;
            errGreen = static_cast<int32_t>(generator.Next() % 63u) - 31;
            errBlue = static_cast<int32_t>(generator.Next() % 127u) - 63;
            // The run lasts 16 to 31 pixels. All four draws come from one generator, so their
            // order is part of the result.
            runLeft = 16 + generator.Next() % 16u;
        }
        --runLeft;
        const int32_t red = src[0], green = src[1], blue = src[2];
        // A sum of 270 is clamped to 255 and gives level 7. Without the clamp, a negative sum
        // would become a huge unsigned index.
        const uint32_t ri = static_cast<uint32_t>(ClampByte(red + errRed)) >> 5;
        const uint32_t gi = static_cast<uint32_t>(ClampByte(green + errGreen)) >> 5;
        const uint32_t bi = static_cast<uint32_t>(ClampByte(blue + errBlue)) >> 6;
        dst[i] = static_cast<uint8_t>((ri << 5) | (gi << 2) | bi);
        // The error is measured from the unclamped sum and carried in full.
        errRed += red - Level3(ri);
        errGreen += green - Level3(gi);
        errBlue += blue - Level2(bi);
    }
}

}  // namespace testing
