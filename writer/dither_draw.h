// The runs of one dithered row, in order along it, from the generator: each
// run takes four values (its red, green and blue offsets and its length).
// The values are drawn as whole blocks of eight runs while the row is long
// enough that all eight are certain to be needed, else a run at a time, so
// that the generator ends exactly where drawing run after run leaves it.
#pragma once

#include "writer/dither332.h"

#include <cstdint>

namespace bmp {

struct DrawnRun {
    int8_t red, green, blue;  // starting errors: -31..31, -31..31, -63..63
    uint8_t length;           // 16..31, less where the row ends first
};

class RunDrawer {
public:
    // For a row of `pixels` pixels, from a generator seeded for it.
    RunDrawer(DitherGenerator& generator, uint32_t pixels) : generator_(generator), pixels_(pixels) {}

    bool done() const { return at_ >= pixels_; }
    // The first pixel of the next run.
    uint32_t at() const { return at_; }

    // The next run; only while !done().
    DrawnRun Next() {
        if (next_ == drawn_) Draw();
        DrawnRun run = runs_[next_++];
        if (run.length > pixels_ - at_) run.length = static_cast<uint8_t>(pixels_ - at_);
        at_ += run.length;
        return run;
    }

private:
    static constexpr uint32_t kBlockRuns = DitherGenerator::kWords / 4;

    void Draw();

    DitherGenerator& generator_;
    const uint32_t pixels_;
    uint32_t at_ = 0;
    uint32_t next_ = 0, drawn_ = 0;
    DrawnRun runs_[kBlockRuns];
};

}  // namespace bmp
