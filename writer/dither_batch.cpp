#include "writer/dither_batch.h"

#include <algorithm>
#include <cstring>

namespace bmp {
namespace {

// A batch holds as many whole rows as one pass of the dither's lanes takes,
// so that narrower rows are dithered in passes as long as the widest rows
// are. Rows too wide for two to fit are not held.
constexpr uint32_t kBatchPixels = kDitherPassPixels;

}  // namespace

void DitherBatch::Begin(const StoredLayout& layout, int32_t rowStep) {
    capacity_ = 0;
    held_ = 0;
    width_ = static_cast<uint32_t>(layout.width);
    rowBytes_ = static_cast<uint32_t>(layout.rowBytes);
    rowStep_ = rowStep;
    if (width_ > kBatchPixels / 2 || layout.height < 2) return;
    // At most kBatchPixels pixels: every size below is small.
    const uint32_t capacity = std::min(kBatchPixels / width_, static_cast<uint32_t>(layout.height));
    rgb_ = PlacedBytes(PlacedBytes::Copies::kInto, size_t{capacity} * width_ * 3);
    // Rows delivered bottom-up without padding are dithered where they are stored.
    indices_.assign(rowBytes_ == width_ && rowStep < 0 ? 0 : size_t{capacity} * width_, 0);
    stored_.assign(size_t{capacity} * rowBytes_, 0);
    capacity_ = capacity;
}

bool DitherBatch::Hold(int32_t rowIndex, const uint8_t* pixels, bool last) {
    if (held_ == 0) {
        firstRow_ = rowIndex;
        // A new place for each batch, so that no distance between the host's
        // rows and these copies stays where memcpy is slow.
        rgb_.MoveOn();
    }
    const size_t bytes = size_t{width_} * 3;
    std::memcpy(rgb_.data() + size_t{held_} * bytes, pixels, bytes);
    ++held_;
    return last || held_ == capacity_;
}

StoredRows DitherBatch::Dither(DitherGenerator& generator) {
    const uint32_t count = held_;
    held_ = 0;
    uint8_t* out = indices_.empty() ? stored_.data() : indices_.data();
    DitherRows(generator, out, rgb_.data(), width_, count, firstRow_, rowStep_);
    // The bottom row comes first in the file: the first delivered bottom-up,
    // the last top-down.
    const bool bottomUp = rowStep_ < 0;
    if (!indices_.empty()) {
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t place = bottomUp ? k : count - 1 - k;
            std::memcpy(stored_.data() + size_t{place} * rowBytes_, out + size_t{k} * width_, width_);
        }
    }
    const int32_t lastRow = firstRow_ + static_cast<int32_t>(count - 1) * rowStep_;
    return StoredRows{stored_.data(), count, bottomUp ? firstRow_ : lastRow};
}

}  // namespace bmp
