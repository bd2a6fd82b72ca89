// A host receptor without the strict receptor's checks, as a host that only
// wants the pixels has one: it takes the kind it prefers when offered (the
// first offered otherwise) and the order offered first, and copies every row
// into a whole-image buffer that it keeps, and reuses, between reads. One
// that keeps no image only counts the rows.
#pragma once

#include "refhost/host_object.h"

#include <vector>

namespace bench {

class LeanReceptor : public refhost::HostObjectBase {
public:
    LeanReceptor(refhost::Environment& env, int32_t preferKind, bool keepImage, std::vector<uint8_t>* image);
    IVekReceptorPixels* get() { return &facet_.iface; }

    VekResult Negotiate(int32_t kindCount, int32_t* kinds, int32_t orderCount, int32_t* orders);
    VekResult Begin(const PixelImageInfo* info);
    VekResult Put(int32_t rowIndex, const uint8_t* pixels, int32_t byteCount);
    VekResult End();

    int64_t rows() const { return rows_; }
    int32_t kind() const { return kind_; }  // agreed at BeginImage
    bool ended() const { return ended_; }

private:
    refhost::Facet<IVekReceptorPixels> facet_;
    int32_t preferKind_;
    bool keepImage_;
    std::vector<uint8_t>* image_;
    size_t rowBytes_ = 0;  // of a row in the image: its pixels, no padding
    int32_t height_ = 0;
    int32_t kind_ = -1;
    int64_t rows_ = 0;
    bool ended_ = false;
};

}  // namespace bench
