#include "writer/dither_draw.h"

namespace bmp {
namespace {

constexpr uint32_t kLongestRun = 31;

DrawnRun MakeRun(const uint32_t* values) {
    DrawnRun run;
    run.red = static_cast<int8_t>(static_cast<int32_t>(values[0] % 63u) - 31);
    run.green = static_cast<int8_t>(static_cast<int32_t>(values[1] % 63u) - 31);
    run.blue = static_cast<int8_t>(static_cast<int32_t>(values[2] % 127u) - 63);
    run.length = static_cast<uint8_t>(16 + values[3] % 16u);
    return run;
}

}  // namespace

void RunDrawer::Draw() {
    next_ = 0;
    // The last of a block's runs starts within seven runs' length of the
    // first; with more pixels left than that, all of them are needed.
    if (pixels_ - at_ > (kBlockRuns - 1) * kLongestRun) {
        uint32_t values[DitherGenerator::kWords];
        generator_.NextBlock(values);
        for (uint32_t k = 0; k < kBlockRuns; ++k) runs_[k] = MakeRun(values + 4 * k);
        drawn_ = kBlockRuns;
    } else {
        uint32_t values[4];
        for (uint32_t& value : values) value = generator_.Next();
        runs_[0] = MakeRun(values);
        drawn_ = 1;
    }
}

}  // namespace bmp
