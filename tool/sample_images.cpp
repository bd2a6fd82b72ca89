/*
 * Computes five small test images from formulas, so that a run needs no picture files and gives
 * the same kinds of content each time. Each maker takes a zeroed image from Blank and fills its
 * pixels row by row, or byte by byte for the odd size; values that are not whole or may leave
 * 0..255 go through Byte. MakeSampleImages pairs each image with its name.
 */
#include "tool/sample_images.h"

#include <cmath>

namespace tool {
namespace {

// The size and channels are set before rowBytes is asked for. With one channel the caller still
// has to add the palette.
Image Blank(int32_t width, int32_t height, int channels) {
    Image image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.pixels.assign(image.rowBytes() * static_cast<size_t>(height), 0);
    return image;
}

// Clamped before the cast, which would otherwise wrap or be undefined: 300 gives 255, -5 gives 0,
// 127.5 rounds to 128.
uint8_t Byte(double value) { return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value)))); }

// Smooth colour ramps: what banding and dithering show up on.
Image Gradient() {
    Image image = Blank(256, 192, 3);
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
            // The width of 256 makes x run over exactly 0..255, so red and blue need no scaling;
            // green is stretched so that the last row, 191, reaches 255.
            p[0] = static_cast<uint8_t>(x);
            p[1] = Byte(y * 255.0 / (image.height - 1));
            p[2] = static_cast<uint8_t>(255 - x);
        }
    }
    return image;
}

// Interference rings: fine detail in every channel.
Image Rings() {
    Image image = Blank(320, 240, 3);
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            double dx = x - 160.0, dy = y - 120.0;
            double r = std::sqrt(dx * dx + dy * dy);
            uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
            p[0] = Byte(128 + 127 * std::sin(r / 6.0));
            p[1] = Byte(128 + 127 * std::sin((x + y) / 9.0));
            p[2] = Byte(128 + 127 * std::cos(r / 11.0 - x / 17.0));
        }
    }
    return image;
}

// A 16-colour palette image with flat areas: what RLE compresses well.
Image PaletteStripes() {
    Image image = Blank(200, 150, 1);
    // The factors keep red and green within a byte for i up to 15 (255 and 60); blue wraps by the
    // mask.
    for (int i = 0; i < 16; ++i)
        image.palette.push_back({static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 13), static_cast<uint8_t>((i * 97) & 0xFF)});
    // Blocks of 25 by 30 pixels. The sum reaches 7 + 4 * 3 = 19, and the mask brings it back to
    // index 3, inside the palette.
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            image.pixels[static_cast<size_t>(y) * image.width + x] = static_cast<uint8_t>(((x / 25) + (y / 30) * 3) & 15);
    return image;
}

// A soft-edged disc on a transparent ground.
Image AlphaDisc() {
    Image image = Blank(128, 128, 4);
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            double dx = x - 63.5, dy = y - 63.5;
            double edge = 56.0 - std::sqrt(dx * dx + dy * dy);
            uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
            p[0] = Byte(255 - x * 2);
            p[1] = Byte(x * 2);
            p[2] = Byte(y * 2);
            // `edge` is the distance inside a radius of 56, so alpha rises over 8 pixels: 4 inside
            // gives 128, 8 or more is clamped to 255, and outside is 0.
            p[3] = Byte(edge * 32);
        }
    }
    return image;
}

// An odd width, whose rows need padding at every depth.
Image OddSize() {
    Image image = Blank(37, 23, 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>((i * 37) ^ (i >> 3));
    return image;
}

}  // namespace

std::vector<SampleImage> MakeSampleImages() {
    return {
        {"gradient", Gradient()}, {"rings", Rings()}, {"palette-stripes", PaletteStripes()},
        {"alpha-disc", AlphaDisc()}, {"odd-37x23", OddSize()},
    };
}

}  // namespace tool
