#include "writer/dither/dither_draw.h"

#include <algorithm>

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

uint32_t RunDrawer::Draw(DrawnRun* runs, uint32_t* ends) {
    uint32_t drawn = 1;
    // The last of a block's runs starts within seven runs' length of the
    // first; with more pixels left than that, all of them are needed.
    if (pixels_ - at_ > (kBlockRuns - 1) * kLongestRun) {
        uint32_t* state = generator_.BlockState();
        if (drawBlock_ != nullptr && state != nullptr) {
            drawBlock_(state, runs);
        } else {
            uint32_t values[DitherGenerator::kWords];
            generator_.NextBlock(values);
            for (uint32_t k = 0; k < kBlockRuns; ++k) runs[k] = MakeRun(values + 4 * k);
        }
        drawn = kBlockRuns;
    } else {
        uint32_t values[4];
        for (uint32_t& value : values) value = generator_.Next();
        runs[0] = MakeRun(values);
    }
    uint32_t at = at_;
    if (pixels_ - at >= drawn * kLongestRun) {
        for (uint32_t k = 0; k < drawn; ++k) ends[k] = at += runs[k].length;
    } else {
        // The row ends within these runs.
        for (uint32_t k = 0; k < drawn; ++k) {
            runs[k].length = static_cast<uint8_t>(std::min<uint32_t>(runs[k].length, pixels_ - at));
            ends[k] = at += runs[k].length;
        }
    }
    at_ = at;
    return drawn;
}

}  // namespace bmp
