// Rows dithered by a lane kernel: their runs drawn in stretches of at most
// DitherLanes::kMaxPixels pixels, each stretch cut into lanes, and the
// rows' short last runs merged into lanes started where they fit, or else
// dithered again on their own.
#pragma once

#include "writer/dither/dither_draw.h"
#include "writer/dither/dither_kernels.h"

#include <cstdint>

namespace bmp {

// Dithers the `pixels` pixels of the rows at src (at least
// DitherLanes::kBlockSteps), back to back, into dst, with the runs `draw`
// gives, which merges tails (see RunDrawer).
void DitherInLanes(DitherLanesKernel kernel, RunDrawer& draw, uint8_t* dst, const uint8_t* src, uint32_t pixels);

}  // namespace bmp
