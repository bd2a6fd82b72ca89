// A host pixel source without the reference source's per-row copies, as a
// host that holds its image in memory has one: it offers the kind it holds,
// bottom-up rows first, and hands every row to the receptor straight from
// its image (rows padded to four bytes, as the protocol delivers them).
#pragma once

#include "refhost/host_object.h"
#include "refhost/source_image.h"

#include <vector>

namespace bench {

class LeanPixelSource : public refhost::HostObjectBase {
public:
    LeanPixelSource(refhost::Environment& env, const refhost::SourceImage& image);
    HostPixelSource* get() { return &facet_.iface; }

    VekResult Push(IVekReceptorPixels* receptor);

private:
    refhost::Facet<HostPixelSource> facet_;
    PixelImageInfo info_;
    std::vector<uint8_t> rows_;  // height rows of info_.pixelRowBytes, top row first
};

}  // namespace bench
