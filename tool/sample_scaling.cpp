/*
 * Builds lookup tables that turn 8-bit or 16-bit colour samples into 8-bit sRGB ones, so that the
 * costly power function runs once per possible value and not per pixel.
 */
#include "tool/sample_scaling.h"

#include <cmath>

namespace tool {
namespace {

// A fraction of linear light in [0, 1], encoded with the sRGB curve as 0..255.
uint8_t EncodeSrgb(double linear) {
    double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(std::fmin(1.0, std::fmax(0.0, encoded)) * 255.0));
}

}  // namespace

bool IsLinearGamma(uint32_t gammaTimes100000) { return gammaTimes100000 >= 99000 && gammaTimes100000 <= 101000; }

std::array<uint8_t, 256> ColourTable8(bool linear) {
    std::array<uint8_t, 256> table{};
    // With linear light, 128 becomes 188; 0 and 255 stay put.
    for (uint32_t v = 0; v < 256; ++v) table[v] = linear ? EncodeSrgb(v / 255.0) : static_cast<uint8_t>(v);
    return table;
}

std::vector<uint8_t> ColourTable16(bool linear) {
    std::vector<uint8_t> table(65536);
    for (uint32_t v = 0; v < 65536; ++v) table[v] = linear ? EncodeSrgb(v / 65535.0) : Alpha16To8(v);
    return table;
}

}  // namespace tool
