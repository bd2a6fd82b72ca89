#include "writer/dither/dither_draw.h"

#include <algorithm>

namespace bmp {
namespace {

DrawnRun MakeRun(const uint32_t* values) {
    DrawnRun run;
    run.red = static_cast<int8_t>(static_cast<int32_t>(values[0] % 63u) - 31);
    run.green = static_cast<int8_t>(static_cast<int32_t>(values[1] % 63u) - 31);
    run.blue = static_cast<int8_t>(static_cast<int32_t>(values[2] % 127u) - 63);
    run.length = static_cast<uint8_t>(16 + values[3] % 16u);
    return run;
}

}  // namespace

RunDrawer::RunDrawer(DitherGenerator& generator, const DitherRowSpan& span, DrawBlockRuns drawBlock, bool mergeTails)
    : generator_(generator), drawBlock_(drawBlock), span_(span), mergeTails_(mergeTails) {
    if (span_.rows > 0) generator_.SeedForRow(static_cast<uint32_t>(span_.first));
}

void RunDrawer::StartNextRow() {
    ++row_;
    rowStart_ += span_.width;
    rowAt_ = 0;
    generator_.SeedForRow(static_cast<uint32_t>(span_.first + static_cast<int32_t>(row_) * span_.step));
}

uint32_t RunDrawer::Draw(DrawnRun* runs, uint32_t* ends) {
    if (rowAt_ >= span_.width) StartNextRow();
    const uint32_t pixels = span_.width;
    // The ends are stored as they are made: a pass that added the row's start
    // afterwards would load them back before the stores could forward.
    const uint32_t rowStart = rowStart_;
    // A block: the generator stands at index 0 here, where each row's
    // seeding and each whole block leave it.
    uint32_t drawn = kBlockRuns;
    const DitherGenerator::Block block = drawBlock_ != nullptr ? generator_.BlockState() : DitherGenerator::Block{};
    if (block.from != nullptr) {
        drawBlock_(block.from, block.to, runs);
    } else {
        uint32_t values[DitherGenerator::kWords];
        generator_.NextBlock(values);
        for (uint32_t k = 0; k < kBlockRuns; ++k) runs[k] = MakeRun(values + 4 * k);
    }
    uint32_t at = rowAt_;
    if (pixels - at >= drawn * kLongestRun) {
        for (uint32_t k = 0; k < drawn; ++k) {
            at += runs[k].length;
            ends[k] = rowStart + at;
        }
    } else {
        // The row ends within these runs: the last one is cut at its end,
        // and those past it are dropped, the generator left where drawing
        // run after run up to the row's end leaves it.
        uint32_t used = 0;
        while (used < drawn && at < pixels) {
            runs[used].length = static_cast<uint8_t>(std::min<uint32_t>(runs[used].length, pixels - at));
            at += runs[used].length;
            ends[used] = rowStart + at;
            ++used;
        }
        generator_.EndRowInBlock(4 * used);
        drawn = used;
    }
    rowAt_ = at;

    tail_.run.length = 0;
    if (mergeTails_ && row_ + 1 < span_.rows) {
        if (drawn > 1 && runs[drawn - 1].length < kShortestRun) {
            // A block's last run, cut short: the row's first run is whole, so
            // it follows another of the block.
            tail_ = DrawnTail{runs[drawn - 1], ends[drawn - 2]};
            --drawn;
        } else if (pixels - at > 0 && pixels - at < kShortestRun) {
            // The row's last run will be short: drawn now, while the run
            // before it is still at hand.
            uint32_t values[4];
            generator_.Next(values);
            tail_ = DrawnTail{MakeRun(values), rowStart + at};
            tail_.run.length = static_cast<uint8_t>(pixels - at);
            rowAt_ = pixels;
        }
        if (tail_.run.length > 0) {
            runs[drawn - 1].length = static_cast<uint8_t>(runs[drawn - 1].length + tail_.run.length);
            ends[drawn - 1] = rowStart + pixels;
        }
    }
    return drawn;
}

}  // namespace bmp
