// The output depth and the two export option properties that carry it.
#pragma once

#include "host/codec_interfaces.h"

namespace bmp {

struct DepthProperties {
    int32_t bitsPerPixel;
    int32_t compression;
};

// Properties to depth: 8 with compression 0 is kDepth8, 8 with any other
// compression kDepth8RLE, 16 kDepth16, 32 kDepth32Alpha, anything else kDepth24.
int32_t DepthFromProperties(int32_t bitsPerPixel, int32_t compression);

// Depth to properties; a value outside kDepth8..kDepth32Alpha gives 24 and 0.
DepthProperties PropertiesFromDepth(int32_t depth);

// Sets "PixelFormat_BitsPerPixel", then, if that succeeded,
// "PixelFormat_Compression" for `depth`; the first failure, else 0.
VekResult WriteDepthProperties(HostPropertyList* list, int32_t depth);

}  // namespace bmp
