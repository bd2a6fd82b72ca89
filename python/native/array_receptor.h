// The binding's pixel receptor: it agrees a kind with the reader and writes
// every row straight into the memory that becomes the NumPy array, with no
// other copy of the image. Rows must come exactly once, in the agreed order,
// before EndImage, so that no byte of the array is left unwritten; anything
// else is refused. One receptor serves one read.
#pragma once

#include "pixel_buffer.h"

#include "refhost/host_object.h"

#include <string>
#include <vector>

namespace pybmp {

// What the caller asked for: the reader's first offer, RGB, RGBA (alpha 255
// added to images that have none), or palette indices; or only what the
// reader offers (the read then stops after the headers, refused).
enum class Want { kAuto, kRgb, kRgba, kIndexed, kOfferOnly };

struct DecodedImage {
    int32_t width = 0;
    int32_t height = 0;
    int channels = 3;              // 1 (palette indices, a byte each), 3 (RGB) or 4 (RGBA)
    PixelMemory pixels;            // height rows of width * channels bytes, top row first
    std::vector<uint8_t> palette;  // indices: red, green, blue of every entry an index can name
    int32_t xDpi = 72;
    int32_t yDpi = 72;
    bool anyAlpha = false;         // RGBA: some pixel's alpha byte is not zero

    size_t rowBytes() const { return static_cast<size_t>(width) * static_cast<size_t>(channels); }
};

class ArrayReceptor : public refhost::HostObjectBase {
public:
    ArrayReceptor(refhost::Environment& env, Want want, uint64_t maxPixels);
    IVekReceptorPixels* get() { return &facet_.iface; }

    VekResult Negotiate(int32_t kindCount, int32_t* kinds, int32_t sizeCount, const PixelSize* sizes,
                        int32_t orderCount, const int32_t* orders);
    VekResult Begin(const PixelImageInfo* info);
    VekResult Put(int32_t rowIndex, const uint8_t* pixels, int32_t byteCount);
    VekResult End();

    bool ended() const { return phase_ == Phase::kEnded; }
    // The kinds the reader offered, most wanted first, and the size.
    const std::vector<int32_t>& offeredKinds() const { return offeredKinds_; }
    PixelSize offeredSize() const { return size_; }
    // Why this receptor refused the image, when it did; empty otherwise.
    const std::string& refusal() const { return refusal_; }
    // The finished image; only after a read that ended.
    DecodedImage TakeImage() { return std::move(image_); }

private:
    enum class Phase { kNegotiate, kBegin, kRows, kEnded, kFailed };
    VekResult Refuse(VekResult code, std::string reason);
    void StoreRow(uint8_t* out, const uint8_t* in);

    refhost::Facet<IVekReceptorPixels> facet_;
    Want want_;
    uint64_t maxPixels_;
    Phase phase_ = Phase::kNegotiate;
    std::string refusal_;
    std::vector<int32_t> offeredKinds_;
    int32_t kind_ = -1;       // agreed with the reader
    int32_t order_ = kRowsTopDown;
    PixelSize size_{0, 0};
    int32_t indexBits_ = 8;   // of delivered indices
    size_t deliveredBytes_ = 0;  // of a delivered row's pixels
    bool findHighest_ = false;   // indices may name entries the file's palette lacks
    unsigned highest_ = 0;
    int32_t nextRow_ = 0;
    int32_t rowsLeft_ = 0;
    DecodedImage image_;
};

}  // namespace pybmp
