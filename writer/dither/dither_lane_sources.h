// Where a lane kernel reads each lane's pixels from, for kernels that load
// the lanes' blocks in rows of a 16 x 16 byte transpose done by interleaving
// stages (x86's unpack, ARM's zip): such a transpose leaves input row r at
// place kBitReversed[r] of each column, so rows go in at bit-reversed places.
#pragma once

#include "writer/dither/dither_kernels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace bmp {

constexpr uint32_t kTransposeRows = DitherLanes::kLanes / 2;  // lanes of one half, rows of a transpose
static_assert(kTransposeRows == 16 && DitherLanes::kBlockSteps == 16, "the transposes are 16 x 16");

constexpr uint8_t kBitReversed[kTransposeRows] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// Every lane reads whole blocks from its start, as far as the longest lane
// goes; a lane that would read past the row's end reads a copy of the row's
// end instead, padded with zeros.
class LaneSources {
public:
    LaneSources(const DitherLanes& lanes, uint32_t reach) {
        uint32_t copyFrom = lanes.pixels;
        for (uint32_t k = 0; k < DitherLanes::kLanes; ++k)
            if (lanes.start[k] + reach > lanes.pixels) copyFrom = std::min(copyFrom, lanes.start[k]);
        // Every lane starts inside the row, so what is copied is shorter than reach.
        if (copyFrom < lanes.pixels) {
            const size_t copied = 3 * size_t{lanes.pixels - copyFrom};
            std::memcpy(copy_, lanes.src + 3 * size_t{copyFrom}, copied);
            std::memset(copy_ + copied, 0, sizeof copy_ - copied);
        }
        for (uint32_t r = 0; r < kTransposeRows; ++r) {
            for (uint32_t half = 0; half < 2; ++half) {
                const uint32_t start = lanes.start[kBitReversed[r] + kTransposeRows * half];
                rows_[half][r] = start + reach <= lanes.pixels ? lanes.src + 3 * size_t{start}
                                                               : copy_ + 3 * size_t{start - copyFrom};
            }
        }
    }

    // The pixels of transpose row r in half 0 (lanes 0-15) or 1 (lanes 16-31).
    const uint8_t* row(uint32_t half, uint32_t r) const { return rows_[half][r]; }

private:
    const uint8_t* rows_[2][kTransposeRows];
    alignas(16) uint8_t copy_[3 * 2 * DitherLanes::kMaxSteps];
};

}  // namespace bmp
