#include "writer/dither_lanes.h"

#include <algorithm>
#include <cstring>

namespace bmp {
namespace {

constexpr uint32_t kLanes = DitherLanes::kLanes;
constexpr uint32_t kBlockSteps = DitherLanes::kBlockSteps;
constexpr uint32_t kLongestRun = 31;
// A stretch ends with the run that reaches this many pixels.
constexpr uint32_t kStretchPixels = DitherLanes::kMaxPixels - (kLongestRun - 1);
// Runs of a stretch: all 16 pixels or longer but the row's last one.
constexpr uint32_t kMaxStretchRuns = DitherLanes::kMaxPixels / 16 + 1;

// The runs of a stretch: runs[i] ends before pixel ends[i] of the row.
struct Stretch {
    const DrawnRun* runs;
    const uint32_t* ends;
    uint32_t count;
    uint32_t first;  // the first run's first pixel

    uint32_t StartOf(uint32_t i) const { return i == 0 ? first : ends[i - 1]; }
};

// Cuts the stretch into lanes of at most `most` pixels (31 or more), each
// taking runs in order while the next one fits: firstRun[k] is lane k's
// first run, and firstRun[lanes] the stretch's end. False where kLanes lanes
// do not hold it.
bool CutAt(const Stretch& stretch, uint32_t most, uint32_t (&firstRun)[kLanes + 1]) {
    // A lane holds at least this many runs, as no run is longer than 31.
    const uint32_t surely = most / kLongestRun;
    uint32_t i = 0;
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
        firstRun[lane] = i;
        if (i == stretch.count) continue;
        const uint32_t start = stretch.StartOf(i);
        uint32_t next = std::min(stretch.count, i + surely);
        while (next < stretch.count && stretch.ends[next] - start <= most) ++next;
        i = next;
    }
    firstRun[kLanes] = i;
    return i == stretch.count;
}

// Fills the lanes and reset tables of `lanes` for a stretch. The kernel steps
// in whole blocks, so the cut looks for the fewest blocks. With lanes of
// (total / kLanes, rounded up) + 30 pixels, every lane but the last is
// filled to more than the share (its next run did not fit), so kLanes lanes
// always hold the stretch there: no lane is longer than
// DitherLanes::kMaxSteps.
void CutIntoLanes(const Stretch& stretch, DitherLanes& lanes) {
    const uint32_t total = stretch.ends[stretch.count - 1] - stretch.first;
    const uint32_t share = (total + kLanes - 1) / kLanes;
    const uint32_t enough = share + kLongestRun - 1;
    uint32_t firstRun[kLanes + 1];
    uint32_t blocks = (std::max(share, kLongestRun) + kBlockSteps - 1) / kBlockSteps;
    while (kBlockSteps * blocks < enough && !CutAt(stretch, kBlockSteps * blocks, firstRun)) ++blocks;
    if (kBlockSteps * blocks >= enough) CutAt(stretch, kBlockSteps * blocks, firstRun);

    std::memset(lanes.resetStep, -1, sizeof lanes.resetStep[0] * blocks);
    std::memset(lanes.resetError, 0, sizeof lanes.resetError[0] * blocks);
    uint32_t steps = 0;
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
        const uint32_t begin = firstRun[lane], end = firstRun[lane + 1];
        const uint32_t start = stretch.StartOf(begin);
        const uint32_t length = begin < end ? stretch.ends[end - 1] - start : 0;
        lanes.start[lane] = begin < end ? start : 0;
        lanes.length[lane] = length;
        steps = std::max(steps, length);
        // In locals: the tables' byte stores could alias anything.
        int8_t* resetStep = &lanes.resetStep[0][lane];
        int8_t* resetError = &lanes.resetError[0][0][lane];
        const DrawnRun* runs = stretch.runs;
        uint32_t step = 0;
        for (uint32_t i = begin; i < end; ++i) {
            const DrawnRun run = runs[i];
            const size_t block = step / kBlockSteps;
            resetStep[block * kLanes] = static_cast<int8_t>(step % kBlockSteps);
            resetError[(3 * block + 0) * kLanes] = run.red;
            resetError[(3 * block + 1) * kLanes] = run.green;
            resetError[(3 * block + 2) * kLanes] = run.blue;
            step += run.length;
        }
    }
    lanes.steps = steps;
}

}  // namespace

void DitherInLanes(DitherLanesKernel kernel, RunDrawer& draw, uint8_t* dst, const uint8_t* src, uint32_t pixels) {
    // Stretches of about equal length.
    const uint32_t stretches = (pixels + kStretchPixels - 1) / kStretchPixels;
    const uint32_t share = (pixels + stretches - 1) / stretches;
    DitherLanes lanes;
    lanes.src = src;
    lanes.dst = dst;
    lanes.pixels = pixels;
    // Runs drawn and not yet dithered; a block drawn may reach into the next stretch.
    DrawnRun runs[kMaxStretchRuns + kBlockRuns];
    uint32_t ends[kMaxStretchRuns + kBlockRuns];
    uint32_t held = 0, first = 0;
    while (held > 0 || !draw.done()) {
        while (draw.at() - first < share && !draw.done()) held += draw.Draw(runs + held, ends + held);
        // The stretch ends with the first run to reach the share.
        uint32_t taken = held;
        while (taken > 1 && ends[taken - 2] - first >= share) --taken;
        CutIntoLanes(Stretch{runs, ends, taken, first}, lanes);
        kernel(lanes);
        first = ends[taken - 1];
        held -= taken;
        std::memmove(runs, runs + taken, sizeof runs[0] * held);
        std::memmove(ends, ends + taken, sizeof ends[0] * held);
    }
}

}  // namespace bmp
