// An image in memory as the tool handles it: rows top-down, no padding,
// 3 bytes a pixel (RGB), 4 (RGBA), or 1 (an index into `palette`).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tool {

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    int channels = 3;
    std::vector<uint8_t> pixels;
    std::vector<std::array<uint8_t, 3>> palette;  // RGB entries when channels is 1

    size_t rowBytes() const { return static_cast<size_t>(width) * static_cast<size_t>(channels); }
    bool indexed() const { return channels == 1; }
};

}  // namespace tool
