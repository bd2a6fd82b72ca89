/*
 * Builds the table of images to write, with the size and checksum expected of each file. An entry
 * holds a function that makes its image, so filling the table creates no pixels; they are made
 * when a caller invokes the function. Entries that show one image at several depths share a
 * lambda, so they differ only in how it is written.
 */
#include "tests/support/golden_files.h"

namespace testing {
namespace {

using refhost::SourceImage;

// Each row is the five-index pattern shifted left by one: row 0 starts 1 2 3 4 4 1, row 1 starts 2
// 3 4 4 1 2. The only equal neighbours are the two 4s, so no run is longer than two pixels.
SourceImage Repeating(int32_t width, int32_t height) {
    SourceImage image = refhost::BlankImage(kPixelIndexed, 8, width, height);
    const uint8_t pattern[] = {1, 2, 3, 4, 4};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) image.SetIndex(x, y, pattern[static_cast<uint32_t>(x + y) % 5]);
    return image;
}

}  // namespace

const std::vector<GoldenFile>& GoldenFiles() {
    // Filled on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<GoldenFile> goldens = [] {
        const auto ramp = [] { return refhost::RampImage(kPixelRGB, 8, 37, 23, 1); };
        const auto rgba = [] { return refhost::NoiseImage(kPixelRGBA, 8, 19, 7, 2); };
        // 66000 rows take the row index past 65535, the largest 16-bit value.
        const auto tall = [] { return refhost::RampImage(kPixelRGB, 8, 3, 66000, 3); };
        const auto tallest = [] { return refhost::RampImage(kPixelRGB, 8, 3, 65535, 3); };  // RLE8's most rows
        // Wide enough for the dither's lanes and every row kernel's vector steps.
        const auto wide = [] { return refhost::NoiseImage(kPixelRGB, 8, 301, 5, 9); };
        const auto wideRgba = [] { return refhost::NoiseImage(kPixelRGBA, 8, 301, 5, 10); };
        // The uncompressed sizes can be worked out by hand. The 24-bit ramp has 37 * 3 = 111 bytes
        // a row, padded to 112; 23 rows make 2576, and 54 bytes of headers bring it to 2630. At 8
        // bits a row takes 40 bytes and the palette adds 1024: 920 + 1078 = 1998. Entries ending
        // in true are 84 bytes larger than their plain 32-bit twins, 670 against 586, for the same
        // 532 bytes of pixels.
        return std::vector<GoldenFile>{
            {"ramp, 8-bit dithered", ramp, kDepth8, 1998, "f312cc0e971e3543"},
            {"ramp, RLE8 dithered", ramp, kDepth8RLE, 2138, "cdd38725af2ec482"},
            {"ramp, 16-bit", ramp, kDepth16, 1802, "8c0968af7c0c1788"},
            {"ramp, 24-bit", ramp, kDepth24, 2630, "0c5d02d712752acd"},
            {"ramp, 32-bit", ramp, kDepth32Alpha, 3458, "2e3446b88c47bbbc"},
            {"RGBA noise, 32-bit", rgba, kDepth32Alpha, 586, "3220fdcba6e3c08f"},
            {"RGBA noise, 24-bit", rgba, kDepth24, 474, "a49deea5b166ca93"},
            {"1-bit indices, 8-bit", [] { return refhost::NoiseImage(kPixelIndexed, 1, 33, 9, 4); }, kDepth8, 1402,
             "8f17a2ca80f70f90"},
            {"2-bit indices, RLE8", [] { return refhost::NoiseImage(kPixelIndexed, 2, 33, 9, 5); }, kDepth8RLE, 1478,
             "bda22eb3e8c94c46"},
            {"4-bit indices, RLE8", [] { return refhost::NoiseImage(kPixelIndexed, 4, 33, 9, 6); }, kDepth8RLE, 1430,
             "d1b036598c1ba31b"},
            {"8-bit indices, 8-bit", [] { return refhost::NoiseImage(kPixelIndexed, 8, 33, 9, 7); }, kDepth8, 1402,
             "c9d83090aed052ca"},
            {"1 2 3 4 4, RLE8 width 3000", [] { return Repeating(3000, 3); }, kDepth8RLE, 15484, "3331d5648cdc8e9d"},
            {"noise, RLE8 width 5000", [] { return refhost::NoiseImage(kPixelIndexed, 8, 5000, 2, 8); }, kDepth8RLE,
             11258, "ebc989f1e12d46bc"},
            {"66000 rows, 8-bit dithered", tall, kDepth8, 265078, "fe767fdf43c1de6b"},
            {"65535 rows, RLE8 dithered", tallest, kDepth8RLE, 525358, "5cc4bab7c155c3d0"},
            {"wide noise, 8-bit dithered", wide, kDepth8, 2598, "ce9a253ce55836cb"},
            {"wide noise, RLE8 dithered", wide, kDepth8RLE, 2624, "1a22d5bc8d84da98"},
            {"wide noise, 16-bit", wide, kDepth16, 3074, "b629e39a702dd104"},
            {"wide noise, 24-bit", wide, kDepth24, 4574, "d5bb43cd3213f7c5"},
            {"wide noise, 32-bit", wide, kDepth32Alpha, 6074, "71bed86c67ea4b78"},
            {"wide RGBA noise, 32-bit", wideRgba, kDepth32Alpha, 6074, "cc0a7367092eb5c4"},
            {"RGBA noise, 32-bit alpha bit fields", rgba, kDepth32Alpha, 670, "25231375591f2024", true},
            {"wide RGBA noise, 32-bit alpha bit fields", wideRgba, kDepth32Alpha, 6158, "0bf0c1f2f9fb309e", true},
            {"ramp 5000 wide, 8-bit dithered", [] { return refhost::RampImage(kPixelRGB, 8, 5000, 2, 11); }, kDepth8,
             11078, "998e33aa9b46d8b0"},
        };
    }();
    return goldens;
}

}  // namespace testing
