// The output depth of `encode`: its names, the choice `auto` makes, and the
// image made ready for a depth (an exact palette where one fits, alpha
// dropped where the depth has none).
#pragma once

#include "tool/image.h"

#include <cstdint>
#include <string>

namespace tool {

// kDepth8 .. kDepth32Alpha of the module, and auto, chosen per image.
constexpr int32_t kDepthAuto = -1;

// "auto", "8", "8rle", "16", "24", "32"; false for anything else.
bool ParseDepth(const std::string& text, int32_t* depth);
// "8-bit", "8-bit RLE", "16-bit", "24-bit", "32-bit".
const char* DepthName(int32_t depth);

// Any pixel not fully opaque.
bool HasTransparency(const Image& image);

struct PreparedImage {
    Image image;             // what the module is given
    int32_t depth = 0;       // the depth it is written at
    bool alphaDropped = false;  // transparent pixels the depth cannot hold became opaque
    bool exactPalette = false;  // written at 8 bits with the image's own colours
};

// auto: 32 bits when any pixel is not opaque, 8 bits with an exact palette
// for at most 256 colours, else 24. At 8 bits an image of at most 256
// colours is given as indices into its own palette (lossless); only one
// of more colours is given as RGB, which the module dithers to 3-3-2.
PreparedImage PrepareForDepth(Image image, int32_t requested);

}  // namespace tool
