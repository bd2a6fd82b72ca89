// An image in memory as the tool handles it: rows top-down, no padding,
// 3 bytes a pixel (RGB), 4 (RGBA), or 1 (an index into `palette`), with what
// the file said about its resolution and colour space.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tool {

// What a file says beyond its pixels; every field is optional.
struct ImageMetadata {
    int32_t xPixelsPerMetre = 0;  // 0: the file gives no resolution
    int32_t yPixelsPerMetre = 0;
    bool srgb = false;                 // the file says its colours are sRGB
    std::vector<uint8_t> iccProfile;   // an embedded ICC profile, as stored
};

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    int channels = 3;
    std::vector<uint8_t> pixels;
    std::vector<std::array<uint8_t, 3>> palette;  // RGB entries when channels is 1
    std::vector<uint8_t> paletteAlpha;            // alpha of the first entries (a PNG's tRNS); may be empty
    ImageMetadata metadata;

    // Everything but the pixels.
    Image Header() const {
        Image header;
        header.width = width;
        header.height = height;
        header.channels = channels;
        header.palette = palette;
        header.paletteAlpha = paletteAlpha;
        header.metadata = metadata;
        return header;
    }
    size_t rowBytes() const { return static_cast<size_t>(width) * static_cast<size_t>(channels); }
    size_t pixelCount() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
    bool indexed() const { return channels == 1; }
};

}  // namespace tool
