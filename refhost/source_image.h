// An image held in memory the way a host holds one before export: in one
// kind (RGB, RGBA, or palette indices of 1, 2, 4 or 8 bits with a palette),
// rows top first. With generators of fixed test patterns.
#pragma once

#include "pixels/pixel_receptor.h"

#include <array>
#include <cstdint>
#include <vector>

namespace refhost {

using Rgba = std::array<uint8_t, 4>;

struct SourceImage {
    int32_t kind = kPixelRGB;
    int32_t indexBits = 8;  // kPixelIndexed only: 1, 2, 4 or 8
    int32_t width = 0;
    int32_t height = 0;
    int32_t xDpi = 72;
    int32_t yDpi = 72;
    std::vector<Rgba> palette;    // kPixelIndexed only; alpha unused
    std::vector<uint8_t> pixels;  // height rows of rowStride() bytes, top row first

    // Bytes of one row as held: packed indices from the top bits, or 3 or 4 bytes a pixel.
    uint32_t rowStride() const;
    const uint8_t* row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * rowStride(); }
    uint8_t* row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * rowStride(); }

    uint32_t IndexAt(int32_t x, int32_t y) const;
    void SetIndex(int32_t x, int32_t y, uint32_t index);
    // The pixel's colour; alpha 255 unless the image is RGBA.
    Rgba ColourAt(int32_t x, int32_t y) const;
};

// An image of zero pixels; indexed images get a palette of 2^indexBits entries.
SourceImage BlankImage(int32_t kind, int32_t indexBits, int32_t width, int32_t height);

// Every byte (and every index) drawn from a generator seeded with `seed`.
SourceImage NoiseImage(int32_t kind, int32_t indexBits, int32_t width, int32_t height, uint32_t seed);

// Smooth colour ramps across and down (indexed images: index ramps), with a
// little noise: what a dither has to work on.
SourceImage RampImage(int32_t kind, int32_t indexBits, int32_t width, int32_t height, uint32_t seed);

// A small, fast generator of test values.
class TestRandom {
public:
    explicit TestRandom(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    uint32_t state_;
};

}  // namespace refhost
