/*
 * Builds BMP files and pictures from constants, so repeated calls with the same arguments draw the
 * same noise. MakeFile turns a stored kind into header fields, adds a palette at 8 bits or fewer,
 * then fills the pixels with plain noise or, for the two run-length kinds, by encoding
 * BandedIndices. IndexedPicture uses those same bands for the writing side. Every seed is local to
 * a call, so the functions share no state and need no order.
 */
#include "bench/bench_images.h"

#include "tests/support/bmp_builder.h"

namespace bench {
namespace {

// Steps a linear congruential generator modulo 2^32 and drops the low eight bits, which repeat
// soonest: bit 0 merely alternates. The caller's state must carry over from draw to draw.
uint32_t Noise(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

Bytes NoiseBytes(size_t count, uint32_t seed) {
    Bytes bytes(count);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(Noise(seed));
    return bytes;
}

std::vector<fixtures::Rgb> Palette(uint32_t entries) {
    std::vector<fixtures::Rgb> palette;
    uint32_t seed = 7;
    // Braced initialisers run left to right, so the three draws of an entry have a fixed order.
    // With the seed fixed too, a 2-entry palette equals the start of the 256-entry one.
    for (uint32_t i = 0; i < entries; ++i)
        palette.push_back({static_cast<uint8_t>(Noise(seed)), static_cast<uint8_t>(Noise(seed)),
                           static_cast<uint8_t>(Noise(seed))});
    return palette;
}

}  // namespace

std::vector<uint8_t> BandedIndices(int32_t width, int32_t height) {
    std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
    uint32_t seed = 99;
    // Tiles of 37 x 11 pixels are noise where the tile's column plus row is a multiple of 5, and
    // flat otherwise. At y = 0, x = 0 to 36 is noise, while x = 60 gives 60 / 37 = 1, so it stores
    // 60 / 53 = 1.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            indices[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                (x / 37 + y / 11) % 5 == 0 ? static_cast<uint8_t>(Noise(seed))
                                           : static_cast<uint8_t>((x / 53) ^ (y / 29));
    return indices;
}

Bytes MakeFile(Stored stored, int32_t width, int32_t height) {
    fixtures::BmpFields bmpFields;
    bmpFields.width = width;
    bmpFields.height = height;
    switch (stored) {
        case Stored::k24: bmpFields.bitsPerPixel = 24; break;
        case Stored::k32: bmpFields.bitsPerPixel = 32; break;
        case Stored::k16x555: bmpFields.bitsPerPixel = 16; break;
        case Stored::k16x565:
            bmpFields.bitsPerPixel = 16;
            bmpFields.compression = 3;
            bmpFields.masks = {0xF800, 0x07E0, 0x001F};
            break;
        case Stored::k8: bmpFields.bitsPerPixel = 8; break;
        case Stored::k4: bmpFields.bitsPerPixel = 4; break;
        case Stored::k2: bmpFields.bitsPerPixel = 2; break;
        case Stored::k1: bmpFields.bitsPerPixel = 1; break;
        case Stored::kRle8: bmpFields.bitsPerPixel = 8; break;
        case Stored::kRle4: bmpFields.bitsPerPixel = 4; break;
    }
    if (bmpFields.bitsPerPixel <= 8) bmpFields.palette = Palette(1u << bmpFields.bitsPerPixel);
    if (stored == Stored::kRle8 || stored == Stored::kRle4) {
        std::vector<uint8_t> indices = BandedIndices(width, height);
        const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
        // The BMP header's codes: 1 is RLE8, 2 is RLE4.
        bmpFields.compression = stored == Stored::kRle8 ? 1 : 2;
        bmpFields.pixels = stored == Stored::kRle8 ? fixtures::EncodeRle8(indices.data(), w, h)
                                              : fixtures::EncodeRle4(indices.data(), w, h);
    } else {
        const size_t rowBytes = fixtures::StoredRowBytes(width, bmpFields.bitsPerPixel);
        // The bit depth is the seed, so depths differ in their noise while 555 and 565 files of
        // one size hold the same pixel bytes.
        bmpFields.pixels = NoiseBytes(rowBytes * static_cast<size_t>(height), bmpFields.bitsPerPixel);
    }
    return fixtures::BuildBmp(bmpFields);
}

refhost::SourceImage RgbPicture(int32_t width, int32_t height) {
    return refhost::RampImage(kPixelRGB, 8, width, height, 1);
}

refhost::SourceImage IndexedPicture(int32_t width, int32_t height) {
    refhost::SourceImage image = refhost::BlankImage(kPixelIndexed, 8, width, height);
    image.pixels = BandedIndices(width, height);
    return image;
}

}  // namespace bench
