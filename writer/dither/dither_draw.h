// The runs of one dithered row, in order along it, from the generator: each
// run takes four values (its red, green and blue offsets and its length).
// The values are drawn as whole blocks of eight runs while the row is long
// enough that all eight are certain to be needed, else a run at a time, so
// that the generator ends exactly where drawing run after run leaves it.
#pragma once

#include "pixels/simd_target.h"
#include "writer/dither/dither332.h"

#include <cstdint>

namespace bmp {

// A run as its four values give it, in the byte order of those values.
struct DrawnRun {
    int8_t red, green, blue;  // starting errors: value % 63 - 31, value % 63 - 31, value % 127 - 63
    uint8_t length;           // 16 + value % 16, less where the row ends first
};
static_assert(sizeof(DrawnRun) == 4, "a block's runs are written as 32 bytes at once");

constexpr uint32_t kBlockRuns = DitherGenerator::kWords / 4;

// Draws a block of runs in one go: takes the generator's state at index 0
// (DitherGenerator::BlockState), leaves it as kWords draws leave it, and
// writes the block's runs, in order.
using DrawBlockRuns = void (*)(uint32_t* state, DrawnRun* runs);
#if defined(__i386__) || defined(__x86_64__)
void DrawBlockRunsAvx2(uint32_t* state, DrawnRun* runs);
#endif
#ifdef BMP_SIMD_NEON
void DrawBlockRunsNeon(uint32_t* state, DrawnRun* runs);
#endif

class RunDrawer {
public:
    // For a row of `pixels` pixels, from a generator seeded for it; blocks
    // by `drawBlock`, or by the generator's NextBlock where it is null.
    RunDrawer(DitherGenerator& generator, uint32_t pixels, DrawBlockRuns drawBlock)
        : generator_(generator), drawBlock_(drawBlock), pixels_(pixels) {}

    bool done() const { return at_ >= pixels_; }
    // The first pixel of the next run.
    uint32_t at() const { return at_; }

    // Draws the next runs (a block of them, or one) into runs, the last one
    // cut short where the row ends, and the pixel after each into ends (both
    // with room for kBlockRuns); only while !done(). Returns how many.
    uint32_t Draw(DrawnRun* runs, uint32_t* ends);

private:
    DitherGenerator& generator_;
    const DrawBlockRuns drawBlock_;
    const uint32_t pixels_;
    uint32_t at_ = 0;
};

}  // namespace bmp
