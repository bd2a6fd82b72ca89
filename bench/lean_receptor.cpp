/*
 * Implements a host receptor as a table of C-style callbacks that forward to a LeanReceptor
 * object. A read runs Negotiate, Begin, one Put per row, then End; Begin sets the row size and
 * height that Put checks against, and resets the count that End compares with the height. Rows go
 * to a buffer the caller owns, or are only counted.
 */
#include "bench/lean_receptor.h"

#include <cstring>

namespace bench {
namespace {

LeanReceptor* From(IVekReceptorPixels* self) { return refhost::ImplOf<LeanReceptor>(self); }

VekResult VEK_CALL Reserved(IVekReceptorPixels*, int32_t) { return kVekOk; }
VekResult VEK_CALL Negotiate(IVekReceptorPixels* self, int32_t kindCount, int32_t* kinds, int32_t, PixelSize*, int32_t,
                             int32_t orderCount, int32_t* orders) {
    return From(self)->Negotiate(kindCount, kinds, orderCount, orders);
}
VekResult VEK_CALL Begin(IVekReceptorPixels* self, const PixelImageInfo* info) { return From(self)->Begin(info); }
VekResult VEK_CALL Put(IVekReceptorPixels* self, int32_t rowIndex, const uint8_t* pixels, int32_t byteCount) {
    return From(self)->Put(rowIndex, pixels, byteCount);
}
VekResult VEK_CALL End(IVekReceptorPixels* self) { return From(self)->End(); }

const IVekReceptorPixelsOps kLeanOps = {
    REFHOST_UNKNOWN_SLOTS(IVekReceptorPixels), &Reserved, &Reserved, &Negotiate, &Begin, &Put, &End,
};

}  // namespace

// The facet pairs the callback table with this object, which is how From finds it again. The image
// buffer is borrowed: it must outlive the reads when keepImage is true, and is not touched
// otherwise.
LeanReceptor::LeanReceptor(refhost::Environment& env, int32_t preferKind, bool keepImage, std::vector<uint8_t>* image)
    : HostObjectBase(env, "LeanReceptor"),
      facet_{{&kLeanOps}, this},
      preferKind_(preferKind),
      keepImage_(keepImage),
      image_(image) {}

VekResult LeanReceptor::Negotiate(int32_t kindCount, int32_t* kinds, int32_t orderCount, int32_t*) {
    if (kindCount < 1 || orderCount < 1) return kErrGeneric;
    // The answer goes back in slot 0, overwriting the first offer; without a match that offer
    // stands. The orders stay as offered, since Put places rows by index and works with either.
    for (int32_t i = 0; i < kindCount; ++i)
        if (kinds[i] == preferKind_) kinds[0] = preferKind_;
    return kVekOk;
}

VekResult LeanReceptor::Begin(const PixelImageInfo* info) {
    const PixelFormatInfo& format = info->format;
    // Rounds up to whole bytes per component: 10 pixels of one 1-bit component take (10 + 7) / 8 =
    // 2 bytes. The 64-bit product keeps wide rows from overflowing.
    rowBytes_ = static_cast<size_t>((int64_t{format.componentBits} * info->width + 7) / 8 * format.components);
    height_ = info->height;
    kind_ = format.pixelKind;
    rows_ = 0;
    ended_ = false;
    // resize keeps the buffer (and its pages) when the size is unchanged.
    if (keepImage_) image_->resize(rowBytes_ * static_cast<size_t>(height_));
    return kVekOk;
}

VekResult LeanReceptor::Put(int32_t rowIndex, const uint8_t* pixels, int32_t byteCount) {
    // A row may be longer than rowBytes_; the copy takes only the pixels and leaves the padding
    // behind.
    if (rowIndex < 0 || rowIndex >= height_ || static_cast<size_t>(byteCount) < rowBytes_) return kErrGeneric;
    if (keepImage_) std::memcpy(image_->data() + static_cast<size_t>(rowIndex) * rowBytes_, pixels, rowBytes_);
    ++rows_;
    return kVekOk;
}

VekResult LeanReceptor::End() {
    ended_ = rows_ == height_;
    return ended_ ? kVekOk : kErrGeneric;
}

}  // namespace bench
