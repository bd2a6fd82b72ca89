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

// Reads both properties (the compression even when the bits are not 8) and
// gives the depth they make; the host's code, with *depth untouched, when
// either is missing.
VekResult ReadDepthProperties(HostPropertyList* list, int32_t* depth);

// A new list from the host's property list factory, stored in *out whatever
// the cell held, with the two properties for `depth`. The list stays in *out,
// the caller's, whatever the result; the result is the first failure, else 0.
VekResult NewDepthList(HostCallback* callback, int32_t depth, HostPropertyList** out);

// Sets "PixelFormat_BitsPerPixel", then, if that succeeded,
// "PixelFormat_Compression" for `depth`; the first failure, else 0.
VekResult WriteDepthProperties(HostPropertyList* list, int32_t depth);

}  // namespace bmp
