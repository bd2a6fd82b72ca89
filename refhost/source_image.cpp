/*
 * Stores test images as packed rows and generates blank, noisy and ramped ones. rowStride fixes
 * the layout that the row, index and colour accessors rely on, so kind, indexBits and width must
 * be set before pixels is sized. The generators start from BlankImage and are repeatable: the same
 * arguments give the same image.
 */
#include "refhost/source_image.h"

#include <algorithm>

namespace refhost {

uint32_t SourceImage::rowStride() const {
    const uint32_t w = static_cast<uint32_t>(width);
    switch (kind) {
        case kPixelRGB:
            return w * 3;
        case kPixelRGBA:
            return w * 4;
        default:
            // Rounds up to whole bytes: 10 pixels of 1 bit take 2 bytes, and 5 pixels of 4 bits
            // take 3.
            return (w * static_cast<uint32_t>(indexBits) + 7) / 8;
    }
}

uint32_t SourceImage::IndexAt(int32_t x, int32_t y) const {
    const uint32_t bits = static_cast<uint32_t>(indexBits);
    const uint32_t bit = static_cast<uint32_t>(x) * bits;
    // The leftmost pixel sits in the highest bits. With 2 bits and x = 5, bit is 10, so the pixel
    // is in byte 1 with a shift of 8 - 2 - 2 = 4. Depths of 1, 2, 4 and 8 divide a byte evenly, so
    // an index never spans two bytes.
    const uint32_t shift = 8 - bits - bit % 8;
    return (row(y)[bit / 8] >> shift) & ((1u << bits) - 1);
}

void SourceImage::SetIndex(int32_t x, int32_t y, uint32_t index) {
    const uint32_t bits = static_cast<uint32_t>(indexBits);
    const uint32_t bit = static_cast<uint32_t>(x) * bits;
    const uint32_t shift = 8 - bits - bit % 8;
    const uint32_t mask = ((1u << bits) - 1) << shift;
    uint8_t& byte = row(y)[bit / 8];
    // Neighbouring pixels in the byte are kept, and index bits above the depth are dropped.
    byte = static_cast<uint8_t>((byte & ~mask) | ((index << shift) & mask));
}

Rgba SourceImage::ColourAt(int32_t x, int32_t y) const {
    if (kind == kPixelIndexed) {
        // at() throws when the index lies beyond the palette.
        Rgba colour = palette.at(IndexAt(x, y));
        colour[3] = 255;
        return colour;
    }
    const uint8_t* p = row(y) + static_cast<size_t>(x) * (kind == kPixelRGBA ? 4 : 3);
    return {p[0], p[1], p[2], kind == kPixelRGBA ? p[3] : uint8_t{255}};
}

SourceImage BlankImage(int32_t kind, int32_t indexBits, int32_t width, int32_t height) {
    SourceImage image;
    image.kind = kind;
    image.indexBits = kind == kPixelIndexed ? indexBits : 8;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(image.rowStride()) * static_cast<size_t>(height), 0);
    if (kind == kPixelIndexed) {
        // The seed depends on the depth alone, so indexed images of equal depth share one palette
        // whatever their size or noise seed.
        TestRandom random(0x5EED0000u + static_cast<uint32_t>(indexBits));
        image.palette.resize(size_t{1} << indexBits);
        for (Rgba& entry : image.palette) {
            const uint32_t value = random.Next();
            entry = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                     255};
        }
    }
    return image;
}

SourceImage NoiseImage(int32_t kind, int32_t indexBits, int32_t width, int32_t height, uint32_t seed) {
    SourceImage image = BlankImage(kind, indexBits, width, height);
    TestRandom random(seed);
    if (kind == kPixelIndexed) {
        // Set pixel by pixel, so unused bits at the end of a row stay zero. SetIndex cuts the
        // random value down to the depth.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) image.SetIndex(x, y, random.Next() >> 8);
    } else {
        for (uint8_t& byte : image.pixels) byte = static_cast<uint8_t>(random.Next() >> 11);
    }
    return image;
}

SourceImage RampImage(int32_t kind, int32_t indexBits, int32_t width, int32_t height, uint32_t seed) {
    SourceImage image = BlankImage(kind, indexBits, width, height);
    TestRandom random(seed);
    // Dividing by width - 1 lets the last column reach 255: at width 5, x = 2 gives 127 and x = 4
    // gives 255. A single column or row divides by 1 instead of 0.
    const int32_t w = width > 1 ? width - 1 : 1;
    const int32_t h = height > 1 ? height - 1 : 1;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Drawn once a pixel for every kind, so a seed gives the same jitter from 0 to 4 in
            // each.
            const uint32_t jitter = random.Next() % 5;
            const uint32_t across = static_cast<uint32_t>(x * 255 / w);
            const uint32_t down = static_cast<uint32_t>(y * 255 / h);
            if (kind == kPixelIndexed) {
                image.SetIndex(x, y, ((across + jitter) >> (8 - indexBits)) & ((1u << indexBits) - 1));
                continue;
            }
            uint8_t* p = image.row(y) + static_cast<size_t>(x) * (kind == kPixelRGBA ? 4 : 3);
            p[0] = static_cast<uint8_t>(across);
            p[1] = static_cast<uint8_t>(down);
            // The cap matters at the bright corner, where 255 + 4 would otherwise wrap to 3 in a
            // byte.
            p[2] = static_cast<uint8_t>(std::min<uint32_t>(255, (across + down) / 2 + jitter));
            if (kind == kPixelRGBA) p[3] = static_cast<uint8_t>(255 - down);
        }
    }
    return image;
}

}  // namespace refhost
