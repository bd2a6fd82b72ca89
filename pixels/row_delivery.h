// The producer's side of the row phase: turns stored rows (as a file keeps
// them, or as the RLE decoder assembles them) into rows of the agreed kind
// and hands each to the receptor with its index, in the agreed order. It
// holds one output row (and, for indexed rows delivered as RGB or RGBA, the
// palette's lookup tables), made on the first delivery; bytes of the row
// past the pixels are zero. Stored indices whose padding is already zero are
// handed on in place, uncopied.
#pragma once

#include "pixels/palette_lookup.h"
#include "pixels/pixel_receptor.h"
#include "pixels/placed_bytes.h"

#include <cstdint>
#include <memory>

namespace bmp {

// How the stored rows hold their pixels.
struct StoredPixels {
    uint32_t bitsPerPixel;  // 1, 2, 4, 8 (palette indices), 16, 24 or 32
    uint32_t redMask, greenMask, blueMask, alphaMask;  // 16 and 32 bits only
};

class RowDelivery {
public:
    // `info` is what BeginImage announced: size, kind, row bytes, palette.
    // It must outlive the delivery.
    RowDelivery(IVekReceptorPixels* receptor, const PixelImageInfo& info, const StoredPixels& stored,
                int32_t rowOrder);

    // Converts one stored row and delivers it as the next row; the
    // receptor's failure code, or kErrOutOfMemory.
    VekResult Deliver(const uint8_t* storedRow);
    // The same for `count` stored rows `stride` bytes apart, first to last,
    // up to the first that fails.
    VekResult DeliverRows(const uint8_t* first, uint32_t count, size_t stride);
    // Delivers the row delivered last once more, as the next row; the
    // stored row it came from, when it went in place, must be unchanged.
    VekResult DeliverAgain();
    // Delivers a row already in the agreed kind (pixelRowBytes bytes, zero
    // past the pixels) as the next row.
    VekResult DeliverFinished(const uint8_t* row);
    // The palette's colours in the agreed kind (red, green, blue in the low
    // three bytes, and for RGBA alpha 255 above them), made on the first
    // call; throws std::bad_alloc when they cannot be made.
    const PaletteTable& PaletteColours();

    int32_t delivered() const { return delivered_; }
    bool complete() const { return delivered_ >= info_.height; }

private:
    // Deliver for rows that need looking at: converted, or indices that may
    // have bits or bytes past the last pixel. Kept out of line, so that a
    // row delivered as stored costs a test and the receptor's call.
    [[gnu::noinline]] VekResult Convert(const uint8_t* storedRow);
    VekResult Put(const uint8_t* row);

    IVekReceptorPixels* receptor_;
    const PixelImageInfo& info_;
    StoredPixels stored_;
    int32_t nextIndex_;
    int32_t step_;
    int32_t delivered_ = 0;
    // Indices whose rows end at their last pixel, bits and bytes alike:
    // every stored row is a delivered row as it is.
    const bool asStored_;
    PlacedBytes row_{PlacedBytes::Copies::kOutOf};  // converted rows, and indices that need clearing
    const uint8_t* last_ = nullptr;  // the row delivered last
    std::unique_ptr<PaletteLookup> palette_;  // indexed rows delivered as RGB or RGBA
};

}  // namespace bmp
