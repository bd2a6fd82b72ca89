// The dither's pixel loop over several runs at once, chosen by instruction
// level like the row kernels. Runs are independent (each starts from its own
// random offsets and drops the error of the one before), so they can be
// dithered side by side in any grouping and give the same indices.
#pragma once

#include "pixels/cpu_level.h"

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

// Eight runs at once, one in each vector lane. Each run holds 16 to 31
// pixels, the runs follow each other along the row, and the row holds at
// least 33 more pixels from the last run's first one on (the lanes read
// ahead, four bytes at a time, up to 32 pixels from their run's start).
// Writes each run's indices and nothing else.
using DitherEightRuns = void (*)(DitherRun* runs);

// The kernel of `level` (a level the processor supports), or null where
// that level has none and the plain loop serves.
DitherEightRuns DitherEightRunsFor(CpuLevel level);

#if defined(__i386__) || defined(__x86_64__)
void DitherEightRunsAvx2(DitherRun* runs);
#endif

}  // namespace bmp
