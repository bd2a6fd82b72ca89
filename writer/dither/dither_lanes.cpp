#include "writer/dither/dither_lanes.h"

#include "writer/dither/prefetch_lines.h"

#include <algorithm>
#include <cstring>

namespace bmp {
namespace {

constexpr uint32_t kLanes = DitherLanes::kLanes;
constexpr uint32_t kBlockSteps = DitherLanes::kBlockSteps;
// Runs of a stretch: all 16 pixels or longer but the last row's last one.
constexpr uint32_t kMaxStretchRuns = DitherLanes::kMaxPixels / kShortestRun + 1;
static_assert((DitherLanes::kMaxPixels + DitherLanes::kLanes - 1) / DitherLanes::kLanes + kLongestMergedRun - 1 <=
                  DitherLanes::kMaxSteps,
              "lanes of the share of a stretch and a run more hold every stretch");

// Lines that the RGB pixels of a block of runs touch at most (a row's tail
// merged in aside).
constexpr uint32_t kDrawnLines = (3 * kBlockRuns * kLongestRun + kCacheLine - 1) / kCacheLine + 1;

// Past the last run's end, edges read as this, so that no run seems to fit.
constexpr uint32_t kPastTheEnd = UINT32_MAX;
// Edges read past the last run's end: the cut looks up to 15 on.
constexpr uint32_t kSearchReach = 16;
// Lanes up to this long need the cut to look only 7 on.
constexpr uint32_t kShortSearchSteps = 160;
// A greedy cut with lanes less than this much longer than the share never
// fits in practice, so the search for the fewest blocks starts there.
constexpr uint32_t kLeastSlack = 8;

// A lane of `most` pixels holds at least most / kLongestMergedRun runs (none
// is longer), and at most (most - 1) / 16 + 1 (all but the last row's last
// are 16 pixels or longer): fewer than `reach` more than the sure ones, for
// every lane length up to `longest` a cut tries.
constexpr bool SearchReaches(uint32_t reach, uint32_t longest) {
    for (uint32_t most = kLongestRun; most <= longest; ++most)
        if ((most - 1) / kShortestRun + 1 - most / kLongestMergedRun >= reach) return false;
    return true;
}
static_assert(SearchReaches(kSearchReach, DitherLanes::kMaxSteps),
              "a lane's runs past the sure ones are among the 15 the cut looks at");
static_assert(SearchReaches(kSearchReach / 2, kShortSearchSteps), "in short lanes, among 7");

// The runs of a stretch: run i covers pixels edges[i] .. edges[i + 1] of the
// row, and edges holds kSearchReach entries of kPastTheEnd after the last.
struct Stretch {
    const DrawnRun* runs;
    const uint32_t* edges;
    uint32_t count;
};

// Cuts the stretch into lanes of at most `most` pixels (31 or more), each
// taking runs in order while the next one fits, looking at up to reach - 1
// runs past the sure ones: firstRun[k] is lane k's first run, and
// firstRun[kLanes] where the last lane ends. False where kLanes lanes do not
// hold the stretch.
template <uint32_t reach>
bool CutWithReach(const Stretch& stretch, uint32_t most, uint32_t (&firstRun)[kLanes + 1]) {
    // Runs a lane surely holds; the rest are looked for.
    const uint32_t surely = most / kLongestMergedRun;
    uint32_t i = 0;
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
        firstRun[lane] = i;
        const uint32_t limit = stretch.edges[i] + most;
        uint32_t next = std::min(stretch.count, i + surely);
        // Without branches: where the lane ends is all but random. The runs
        // that fit are counted (the edges rise), so that the compares are
        // independent of each other, where a search's halvings wait each on
        // the one before.
        const uint32_t* candidates = stretch.edges + next + 1;
        uint32_t fits = 0;
        for (uint32_t h = 0; h + 1 < reach; ++h) fits += candidates[h] <= limit ? 1u : 0u;
        i = next + fits;
    }
    firstRun[kLanes] = i;
    return i == stretch.count;
}

bool CutAt(const Stretch& stretch, uint32_t most, uint32_t (&firstRun)[kLanes + 1]) {
    return most <= kShortSearchSteps ? CutWithReach<kSearchReach / 2>(stretch, most, firstRun)
                                     : CutWithReach<kSearchReach>(stretch, most, firstRun);
}

// Fills the lanes and reset tables of `lanes` for a stretch. The kernel steps
// in whole blocks, so the cut looks for the fewest blocks, from lanes long
// enough for a run as drawn (one with a tail merged in may need a try more).
// With lanes of (total / kLanes, rounded up)
// + kLongestMergedRun - 1 pixels, every lane but the last is filled to more
// than the share (its next run did not fit), so kLanes lanes always hold
// the stretch there: no lane is longer than DitherLanes::kMaxSteps.
// A stretch of no more runs than lanes (a narrow row alone) takes one run a lane,
// without a search: no cut needs fewer blocks than its longest run does.
void CutIntoLanes(const Stretch& stretch, DitherLanes& lanes) {
    uint32_t firstRun[kLanes + 1];
    uint32_t blocks = 0;
    if (stretch.count <= kLanes) {
        uint32_t longest = 0;
        for (uint32_t lane = 0; lane <= kLanes; ++lane) firstRun[lane] = std::min(lane, stretch.count);
        for (uint32_t i = 0; i < stretch.count; ++i) longest = std::max(longest, stretch.edges[i + 1] - stretch.edges[i]);
        blocks = (longest + kBlockSteps - 1) / kBlockSteps;
    } else {
        const uint32_t total = stretch.edges[stretch.count] - stretch.edges[0];
        const uint32_t share = (total + kLanes - 1) / kLanes;
        const uint32_t enough = share + kLongestMergedRun - 1;
        blocks = (std::max(share + kLeastSlack, kLongestRun) + kBlockSteps - 1) / kBlockSteps;
        while (kBlockSteps * blocks < enough && !CutAt(stretch, kBlockSteps * blocks, firstRun)) ++blocks;
        if (kBlockSteps * blocks >= enough) CutAt(stretch, kBlockSteps * blocks, firstRun);
    }

    std::memset(lanes.resetStep, -1, sizeof lanes.resetStep[0] * blocks);
    std::memset(lanes.resetError, 0, sizeof lanes.resetError[0] * blocks);
    uint32_t steps = 0;
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
        const uint32_t begin = firstRun[lane], end = firstRun[lane + 1];
        const uint32_t start = stretch.edges[begin];
        const uint32_t length = stretch.edges[end] - start;
        lanes.start[lane] = begin < end ? start : 0;
        lanes.length[lane] = length;
        steps = std::max(steps, length);
        // In locals: the tables' byte stores could alias anything.
        int8_t* resetStep = &lanes.resetStep[0][lane];
        int8_t* resetError = &lanes.resetError[0][0][lane];
        const DrawnRun* runs = stretch.runs;
        const uint32_t* edges = stretch.edges;
        for (uint32_t i = begin; i < end; ++i) {
            const DrawnRun run = runs[i];
            const uint32_t step = edges[i] - start;
            const size_t block = step / kBlockSteps;
            resetStep[block * kLanes] = static_cast<int8_t>(step % kBlockSteps);
            resetError[(3 * block + 0) * kLanes] = run.red;
            resetError[(3 * block + 1) * kLanes] = run.green;
            resetError[(3 * block + 2) * kLanes] = run.blue;
        }
    }
    lanes.steps = steps;
}

// Starts in their lanes the first `count` tails that can start there as runs
// of their own, and marks them done (length 0): those that start in a block
// of their lane where no other run does. The run a tail is merged into starts
// 16 steps or more before it, in an earlier block; the next run, unless the
// lane ends with the tail, may start in the tail's block, and then the tail
// is dithered again after the kernel.
void StartTailsInLanes(DrawnTail* tails, uint32_t count, DitherLanes& lanes) {
    uint32_t used = 0;
    for (uint32_t l = 0; l < kLanes; ++l) used += lanes.length[l] > 0 ? 1u : 0u;
    for (uint32_t k = 0; k < count; ++k) {
        DrawnTail& tail = tails[k];
        // Its lane: the last of those that hold runs (the first `used`,
        // starting further along the row one after another) to start by it.
        uint32_t lane = 0;
        for (uint32_t half = kLanes / 2; half > 0; half /= 2)
            lane += lane + half < used && lanes.start[lane + half] <= tail.start ? half : 0u;
        const uint32_t step = tail.start - lanes.start[lane];
        const uint32_t end = step + tail.run.length;
        // Without branches: which tails fit is all but random.
        const bool fits = end == lanes.length[lane] || end / kBlockSteps != step / kBlockSteps;
        const size_t block = step / kBlockSteps;
        int8_t& resetStep = lanes.resetStep[block][lane];
        resetStep = fits ? static_cast<int8_t>(step % kBlockSteps) : resetStep;
        const int8_t errors[3] = {tail.run.red, tail.run.green, tail.run.blue};
        for (uint32_t c = 0; c < 3; ++c) {
            int8_t& resetError = lanes.resetError[block][c][lane];
            resetError = fits ? errors[c] : resetError;
        }
        tail.run.length = fits ? uint8_t{0} : tail.run.length;
    }
}

// How many of the `count` tails lie before `end`.
uint32_t TailsBefore(const DrawnTail* tails, uint32_t count, uint32_t end) {
    uint32_t due = 0;
    while (due < count && tails[due].start < end) ++due;
    return due;
}

// Dithers the first `due` tails of `count` that are not done, over what the
// lanes left in their pixels, and returns how many are left, moved to the
// front.
uint32_t DitherTails(DrawnTail* tails, uint32_t count, uint32_t due, uint8_t* dst, const uint8_t* src) {
    // A few at a time: a stretch of the narrowest rows has hundreds of tails.
    constexpr uint32_t kTailsAtOnce = 32;
    for (uint32_t first = 0; first < due; first += kTailsAtOnce) {
        const uint32_t last = std::min(due, first + kTailsAtOnce);
        DitherRun runs[kTailsAtOnce];
        uint32_t made = 0;
        for (uint32_t k = first; k < last; ++k) {
            const DrawnTail& tail = tails[k];
            runs[made] = DitherRun{src + 3 * size_t{tail.start}, dst + tail.start, tail.run.length,
                                   tail.run.red,                 tail.run.green,    tail.run.blue};
            made += tail.run.length > 0 ? 1u : 0u;
        }
        DitherRunsPlain(runs, made);
    }
    std::memmove(tails, tails + due, sizeof tails[0] * (count - due));
    return count - due;
}

}  // namespace

void DitherInLanes(DitherLanesKernel kernel, RunDrawer& draw, uint8_t* dst, const uint8_t* src, uint32_t pixels) {
    // Stretches of about equal length.
    const uint32_t stretches = (pixels + kDitherPassPixels - 1) / kDitherPassPixels;
    const uint32_t share = (pixels + stretches - 1) / stretches;
    DitherLanes lanes;
    lanes.src = src;
    lanes.dst = dst;
    lanes.pixels = pixels;
    // Runs drawn and not yet dithered (a block drawn may reach into the
    // next stretch), and their edges.
    DrawnRun runs[kMaxStretchRuns + kBlockRuns];
    uint32_t edges[kMaxStretchRuns + kBlockRuns + 1 + kSearchReach];
    // The tails merged into runs held, at most one each.
    DrawnTail tails[kMaxStretchRuns + kBlockRuns];
    uint32_t held = 0, heldTails = 0;
    edges[0] = 0;
    while (held > 0 || !draw.done()) {
        const uint32_t first = edges[0];
        while (draw.at() - first < share && !draw.done()) {
            const uint32_t from = draw.at();
            held += draw.Draw(runs + held, edges + 1 + held);
            if (draw.tail().run.length > 0) tails[heldTails++] = draw.tail();
            // The pixels of the runs just drawn, which the kernel reads only
            // once the whole stretch is drawn and cut: they stream in meanwhile.
            PrefetchLinesFrom<kDrawnLines>(reinterpret_cast<uintptr_t>(src + 3 * size_t{from}));
        }
        // The stretch ends with the first run to reach the share.
        uint32_t taken = held;
        while (taken > 1 && edges[taken - 1] - first >= share) --taken;
        uint32_t past[kSearchReach];
        std::memcpy(past, edges + taken + 1, sizeof past);
        std::fill(edges + taken + 1, edges + taken + 1 + kSearchReach, kPastTheEnd);
        CutIntoLanes(Stretch{runs, edges, taken}, lanes);
        const uint32_t dueTails = TailsBefore(tails, heldTails, edges[taken]);
        StartTailsInLanes(tails, dueTails, lanes);
        kernel(lanes);
        heldTails = DitherTails(tails, heldTails, dueTails, dst, src);
        std::memcpy(edges + taken + 1, past, sizeof past);
        held -= taken;
        std::memmove(runs, runs + taken, sizeof runs[0] * held);
        std::memmove(edges, edges + taken, sizeof edges[0] * (held + 1));
    }
}

}  // namespace bmp
