#include "writer/dither_lanes.h"

#include <algorithm>
#include <cstring>

namespace bmp {
namespace {

constexpr uint32_t kLanes = DitherLanes::kLanes;
constexpr uint32_t kLongestRun = 31;

// Lanes needed when each takes runs in order until the next would make it
// longer than `most` pixels.
uint32_t LanesNeeded(const DrawnRun* runs, uint32_t count, uint32_t most) {
    uint32_t lanes = 1, filled = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (filled + runs[i].length > most) {
            ++lanes;
            filled = 0;
        }
        filled += runs[i].length;
    }
    return lanes;
}

}  // namespace

void CutIntoLanes(const DrawnRun* runs, uint32_t count, uint32_t first, DitherLanes& lanes) {
    uint32_t total = 0, longestRun = 0;
    for (uint32_t i = 0; i < count; ++i) {
        total += runs[i].length;
        longestRun = std::max<uint32_t>(longestRun, runs[i].length);
    }
    // The shortest longest lane. Cut at (total / kLanes, rounded up) + 30,
    // every lane but the last is filled to more than the share (its next run
    // did not fit), so kLanes lanes always suffice there.
    const uint32_t share = (total + kLanes - 1) / kLanes;
    uint32_t low = std::max(share, longestRun), high = share + kLongestRun - 1;
    while (low < high) {
        const uint32_t middle = (low + high) / 2;
        if (LanesNeeded(runs, count, middle) <= kLanes)
            high = middle;
        else
            low = middle + 1;
    }

    std::memset(lanes.start, 0, sizeof lanes.start);
    std::memset(lanes.length, 0, sizeof lanes.length);
    const uint32_t blocks = (low + DitherLanes::kBlockSteps - 1) / DitherLanes::kBlockSteps;
    std::memset(lanes.resetStep, -1, sizeof lanes.resetStep[0] * blocks);
    std::memset(lanes.resetError, 0, sizeof lanes.resetError[0] * blocks);
    uint32_t lane = 0, at = first;
    lanes.start[0] = first;
    lanes.steps = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const DrawnRun& run = runs[i];
        if (lanes.length[lane] + run.length > low) {
            ++lane;
            lanes.start[lane] = at;
        }
        const uint32_t step = lanes.length[lane];
        const uint32_t block = step / DitherLanes::kBlockSteps;
        lanes.resetStep[block][lane] = static_cast<int8_t>(step % DitherLanes::kBlockSteps);
        lanes.resetError[block][0][lane] = run.red;
        lanes.resetError[block][1][lane] = run.green;
        lanes.resetError[block][2][lane] = run.blue;
        lanes.length[lane] += run.length;
        lanes.steps = std::max(lanes.steps, lanes.length[lane]);
        at += run.length;
    }
}

}  // namespace bmp
