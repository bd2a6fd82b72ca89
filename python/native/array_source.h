// The binding's pixel source: a HostPixelSource over an image the caller
// holds in memory with any row, pixel and sample strides (a NumPy array, not
// copied). It offers the image's own kind, then RGB made from it, and both
// row orders, bottom-up first; rows that are already contiguous and padded
// go to the receptor in place, others through one row buffer.
#pragma once

#include "refhost/host_object.h"

#include <cstddef>
#include <vector>

namespace pybmp {

struct PictureView {
    const uint8_t* data = nullptr;  // the top-left pixel's first sample
    int32_t height = 0;
    int32_t width = 0;
    int channels = 3;  // 1 (palette indices), 3 (RGB) or 4 (RGBA)
    ptrdiff_t rowStride = 0, pixelStride = 0, sampleStride = 1;  // in bytes, any sign
    std::vector<uint8_t> palette;  // indices: red, green, blue of each entry (at most 256)
    int32_t xDpi = 72;
    int32_t yDpi = 72;

    int32_t kind() const { return channels == 1 ? kPixelIndexed : channels == 4 ? kPixelRGBA : kPixelRGB; }
};

class ArraySource : public refhost::HostObjectBase {
public:
    ArraySource(refhost::Environment& env, const PictureView& picture);
    HostPixelSource* get() { return &facet_.iface; }

    VekResult Push(IVekReceptorPixels* receptor);

private:
    PixelImageInfo InfoFor(int32_t kind) const;
    // Row y in `kind`, padded: in place when it can be, else in row_.
    const uint8_t* Row(int32_t kind, int32_t y);

    refhost::Facet<HostPixelSource> facet_;
    const PictureView& picture_;
    std::vector<uint8_t> row_;
};

}  // namespace pybmp
