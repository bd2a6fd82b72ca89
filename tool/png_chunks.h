// A PNG's colour and resolution chunks, read and written apart from the
// codec, for a codec that does not handle them all itself (the Windows
// Imaging Component of some systems): iCCP for an embedded profile, sRGB,
// gAMA and pHYs.
#pragma once

#include "tool/image.h"

#include <cstdint>
#include <vector>

namespace tool {

// What the chunks before the image data say.
struct PngColourChunks {
    bool srgb = false;
    bool iccp = false;
    uint32_t gamma = 0;  // gAMA times 100000; 0 without one
    int32_t xPixelsPerMetre = 0, yPixelsPerMetre = 0;  // pHYs in metres; 0 without one
};
PngColourChunks ReadColourChunks(const std::vector<uint8_t>& png);

// Inserts the chunks right after IHDR, where they must stand (before PLTE
// and IDAT). The profile is stored in zlib's uncompressed form.
void AddColourChunks(const ImageMetadata& metadata, std::vector<uint8_t>* png);

}  // namespace tool
