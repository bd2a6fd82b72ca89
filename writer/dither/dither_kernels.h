// The dither's pixel loop over many runs at once, chosen by instruction
// level like the row kernels. Runs are independent (each starts from its own
// random offsets and drops the error of the one before), so they can be
// dithered side by side in any grouping and give the same indices.
#pragma once

#include "pixels/cpu_level.h"
#include "pixels/simd_target.h"
#include "writer/dither/dither_draw.h"

#include <cstdint>

namespace bmp {

struct DitherRun {
    const uint8_t* src;        // the run's first RGB pixel
    uint8_t* dst;              // its first index
    uint32_t left;             // pixels of the run still to dither
    int32_t red, green, blue;  // carried errors
};

// Dithers runs[0..count) by table lookups, four side by side.
void DitherRunsPlain(DitherRun* runs, uint32_t count);

// A stretch of a row cut into lanes for a vector kernel: each lane holds
// whole runs that follow each other along the row (so its pixels are one
// contiguous segment), and all lanes step through their pixels together.
// Lane k dithers pixels start[k] .. start[k] + length[k] of the row; at step
// s of its segment, a run starts wherever the reset tables say so for block
// s / kBlockSteps, and its errors are taken from them.
struct DitherLanes {
    static constexpr uint32_t kLanes = 32;
    static constexpr uint32_t kBlockSteps = 16;
    // A stretch ends with the run that reaches kDitherPassPixels pixels, so
    // it covers this many at most; its longest lane is then at most
    // kMaxSteps long (see the cut in dither_lanes.cpp), a multiple of 32 so
    // that a kernel's rows of lanes' steps stay aligned.
    static constexpr uint32_t kMaxPixels = kDitherPassPixels + kLongestMergedRun - 1;
    static constexpr uint32_t kMaxSteps = 352;
    static constexpr uint32_t kMaxBlocks = kMaxSteps / kBlockSteps;

    const uint8_t* src;  // the row's first RGB pixel
    uint8_t* dst;        // its first index
    uint32_t pixels;     // the row's pixels: what may be read (at least kBlockSteps)
    uint32_t steps;      // the longest lane's length
    uint32_t start[kLanes];
    uint32_t length[kLanes];  // 0 for a lane with no runs
    // For each block of kBlockSteps steps: the step within it at which the
    // lane's next run starts, or -1 (runs are 16 pixels or longer, so at most
    // one starts in a block), and that run's red, green and blue offsets. A
    // row's short last run that another row follows is merged into the run
    // before it (see RunDrawer): it starts in the lane only where no other
    // run starts in its block, and is otherwise dithered again after the
    // kernel.
    int8_t resetStep[kMaxBlocks][kLanes];
    int8_t resetError[kMaxBlocks][3][kLanes];
};

// Dithers every lane of `lanes` and writes each lane's indices and nothing
// else. Reads no RGB byte outside the row.
using DitherLanesKernel = void (*)(const DitherLanes& lanes);

#if defined(__i386__) || defined(__x86_64__)
void DitherLanesAvx2(const DitherLanes& lanes);
void DitherLanesAvx512(const DitherLanes& lanes);
#endif
#ifdef BMP_SIMD_NEON
void DitherLanesNeon(const DitherLanes& lanes);
#endif

// The dither's vector functions of one instruction level (one the processor
// supports); null where the level has none, and the plain code serves.
struct DitherKernels {
    DrawBlockRuns drawBlock;
    DitherLanesKernel lanes;
};
DitherKernels DitherKernelsFor(CpuLevel level);

}  // namespace bmp
