// Cutting a stretch of a row's runs into the lanes of a vector kernel.
#pragma once

#include "writer/dither_draw.h"
#include "writer/dither_kernels.h"

#include <cstdint>

namespace bmp {

// The most runs a stretch of DitherLanes::kMaxPixels pixels holds: all are
// 16 pixels or longer but the row's last.
constexpr uint32_t kMaxStretchRuns = DitherLanes::kMaxPixels / 16 + 1;

// Fills the lanes, steps and reset tables of `lanes` for runs[0..count),
// which follow each other from pixel `first` of the row and cover at most
// DitherLanes::kMaxPixels pixels. Whole runs go to each lane, in order, cut
// so that the longest lane is as short as it can be.
void CutIntoLanes(const DrawnRun* runs, uint32_t count, uint32_t first, DitherLanes& lanes);

}  // namespace bmp
