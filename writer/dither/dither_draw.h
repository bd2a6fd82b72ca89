// The runs of dithered rows, in order along them, from the generator: each
// run takes four values (its red, green and blue offsets and its length).
// The values are drawn as whole blocks of eight runs; where a row ends
// within a block, the runs past its end are dropped and the generator is
// left at the index that drawing run after run leaves (the index is all
// that passes to the next row).
// Each row is seeded for its own row index when its first run is due, and
// its last run ends at its end: rows back to back give the runs of each row
// as it alone would give them.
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

// Draws a block of runs in one go: reads the generator's state at index 0
// from `from` and writes the state kWords draws leave to `state` (the two
// of DitherGenerator::BlockState, which may be the same), and writes the
// block's runs, in order.
using DrawBlockRuns = void (*)(const uint32_t* from, uint32_t* state, DrawnRun* runs);
#if defined(__i386__) || defined(__x86_64__)
void DrawBlockRunsAvx2(const uint32_t* from, uint32_t* state, DrawnRun* runs);
#endif
#ifdef BMP_SIMD_NEON
void DrawBlockRunsNeon(const uint32_t* from, uint32_t* state, DrawnRun* runs);
#endif

// Rows of one width, back to back: row k is image row first + k * step.
struct DitherRowSpan {
    uint32_t width;
    uint32_t rows;
    int32_t first;
    int32_t step;
};

// A row's last run cut shorter than a run can be: its pixels are handed out
// with the run before it (see RunDrawer), and it is dithered on its own.
struct DrawnTail {
    DrawnRun run;
    uint32_t start;  // its first pixel, from the first row's start
};

constexpr uint32_t kShortestRun = 16;
constexpr uint32_t kLongestRun = 31;
// The longest run RunDrawer hands out: a run with a row's tail merged in.
constexpr uint32_t kLongestMergedRun = kLongestRun + kShortestRun - 1;

class RunDrawer {
public:
    // For the rows of `span`; seeds the generator for the first row. Blocks
    // by `drawBlock`, or by the generator's NextBlock where it is null.
    // With `mergeTails` (rows of kShortestRun pixels or more), a row's last
    // run shorter than kShortestRun that another row follows is handed out
    // as part of the run before it, and kept apart as the tail: so every run
    // handed out is kShortestRun pixels or longer (the last row's last run
    // aside), and no longer than kLongestMergedRun.
    RunDrawer(DitherGenerator& generator, const DitherRowSpan& span, DrawBlockRuns drawBlock, bool mergeTails);

    bool done() const { return row_ + 1 >= span_.rows && rowAt_ >= span_.width; }
    // The first pixel of the next run, from the first row's start.
    uint32_t at() const { return rowStart_ + rowAt_; }

    // Draws the next runs of one row (a block of them, or one) into runs,
    // the last one cut short where the row ends, and the pixel after each
    // into ends (both with room for kBlockRuns); only while !done(). Returns
    // how many. tail() then holds the tail merged into the last of them, or
    // has length 0.
    uint32_t Draw(DrawnRun* runs, uint32_t* ends);
    const DrawnTail& tail() const { return tail_; }

private:
    void StartNextRow();

    DitherGenerator& generator_;
    const DrawBlockRuns drawBlock_;
    const DitherRowSpan span_;
    const bool mergeTails_;
    uint32_t row_ = 0;       // the row being drawn
    uint32_t rowStart_ = 0;  // its first pixel
    uint32_t rowAt_ = 0;     // the next run's first pixel within it
    DrawnTail tail_{};
};

}  // namespace bmp
