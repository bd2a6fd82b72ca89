// A row dithered by a lane kernel: its runs drawn in stretches of at most
// DitherLanes::kMaxPixels pixels, each stretch cut into lanes.
#pragma once

#include "writer/dither/dither_draw.h"
#include "writer/dither/dither_kernels.h"

#include <cstdint>

namespace bmp {

// Dithers the `pixels` pixels of the row at src (at least
// DitherLanes::kBlockSteps) into dst, with the runs `draw` gives.
void DitherInLanes(DitherLanesKernel kernel, RunDrawer& draw, uint8_t* dst, const uint8_t* src, uint32_t pixels);

}  // namespace bmp
