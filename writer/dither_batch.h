// RGB rows held back for the 3-3-2 dither, so that narrow rows are dithered
// several at a time: the lane kernel cuts the runs of the rows back to back
// into its lanes, and fills them as it does for one wide row. Rows too wide
// for two to fit a batch are not held.
#pragma once

#include "pixels/placed_bytes.h"
#include "writer/dither/dither332.h"
#include "writer/stored_layout.h"

#include <cstdint>
#include <vector>

namespace bmp {

// Dithered rows, stored: padded to the stored row size, in the order of the
// file (bottom row first).
struct StoredRows {
    const uint8_t* bytes;
    uint32_t count;
    int32_t bottomRow;  // the image row (0 = top) of the first
};

class DitherBatch {
public:
    // For an image of `layout` whose rows arrive rowStep (1 or -1) apart:
    // holds rows narrow enough for two or more to fit a batch, up to
    // `layout.height` of them. Makes every buffer; throws std::bad_alloc,
    // and then holds nothing.
    void Begin(const StoredLayout& layout, int32_t rowStep);

    // True where rows are held; otherwise the writer dithers every row as
    // it comes.
    bool holds() const { return capacity_ > 0; }

    // Copies the RGB row rowIndex in (the next in delivery order). True when
    // the batch is due: it holds enough pixels, or `last` says no row follows.
    bool Hold(int32_t rowIndex, const uint8_t* pixels, bool last);

    // Dithers every held row with `generator`, in delivery order, and
    // leaves the batch empty. The rows stay valid until the next Hold.
    StoredRows Dither(DitherGenerator& generator);

private:
    uint32_t width_ = 0;
    uint32_t rowBytes_ = 0;
    int32_t rowStep_ = 1;
    uint32_t capacity_ = 0;  // rows a batch holds at most; 0: none held
    uint32_t held_ = 0;
    int32_t firstRow_ = 0;  // the first held row's index

    PlacedBytes rgb_{PlacedBytes::Copies::kInto};  // the held rows back to back, as delivered
    std::vector<uint8_t> indices_;  // their indices back to back, where they are not stored as they come
    std::vector<uint8_t> stored_;   // the stored rows, padding zero
};

}  // namespace bmp
