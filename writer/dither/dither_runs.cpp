// The dither's pixel loop, many runs at a time. Runs are independent (each
// starts from its own random offsets and drops the error of the one before),
// and their offsets and lengths come from the generator alone, so the runs of
// a row are drawn first, in order, and then dithered side by side: in the
// lanes of a vector kernel where the processor has one, else four at a time,
// which lets the processor overlap their error chains. Each plain step is one
// table lookup per component: for every sum t of a source byte and the
// carried error, the table holds the index bits of the quantised value and
// the error to carry on.
#include "writer/dither/dither332.h"

#include "writer/dither/dither_draw.h"
#include "writer/dither/dither_kernels.h"
#include "writer/dither/dither_lanes.h"
#include "writer/dither/palette332.h"

#include <cstddef>

namespace bmp {
namespace {

// Sums of a byte (0..255) and a carried error (-63..63), with room to spare.
constexpr int32_t kSumOffset = 64;
constexpr int32_t kSums = 256 + 2 * kSumOffset;

// Entry for the sum t: index bits in bits 16-23, the error to carry in the
// low 16 bits (two's complement).
struct ComponentTable {
    uint32_t entry[kSums];
};

constexpr ComponentTable MakeTable(uint32_t indexShift, bool twoBits) {
    ComponentTable table{};
    for (int32_t i = 0; i < kSums; ++i) {
        const int32_t sum = i - kSumOffset;
        const int32_t clamped = sum < 0 ? 0 : (sum > 255 ? 255 : sum);
        const uint32_t index = static_cast<uint32_t>(clamped) >> (twoBits ? 6 : 5);
        const int32_t carried = sum - (twoBits ? Level2(index) : Level3(index));
        table.entry[i] = ((index << indexShift) << 16) | (static_cast<uint32_t>(carried) & 0xFFFFu);
    }
    return table;
}

constexpr ComponentTable kRedTable = MakeTable(5, false);
constexpr ComponentTable kGreenTable = MakeTable(2, false);
constexpr ComponentTable kBlueTable = MakeTable(0, true);

inline int32_t Carried(uint32_t entry) { return static_cast<int16_t>(static_cast<uint16_t>(entry)); }

inline void Step(DitherRun& run) {
    const uint32_t r = kRedTable.entry[run.src[0] + run.red + kSumOffset];
    const uint32_t g = kGreenTable.entry[run.src[1] + run.green + kSumOffset];
    const uint32_t b = kBlueTable.entry[run.src[2] + run.blue + kSumOffset];
    *run.dst++ = static_cast<uint8_t>((r | g | b) >> 16);
    run.red = Carried(r);
    run.green = Carried(g);
    run.blue = Carried(b);
    run.src += 3;
    --run.left;
}

constexpr uint32_t kRunsTogether = 4;
// Runs handed to the plain loop at a time: room for a block of them.
constexpr uint32_t kPlainBatch = 2 * kBlockRuns;
// Fewer pixels than this go to the plain loop: on so few runs a lane kernel
// leaves most lanes idle, and below about this many (measured) it is no
// faster. It reads at least a block of pixels.
constexpr uint32_t kLeastLanePixels = 256;
static_assert(kLeastLanePixels >= DitherLanes::kBlockSteps, "the lanes read whole blocks");

void DitherPlainly(RunDrawer& draw, uint8_t* dst, const uint8_t* src) {
    while (!draw.done()) {
        DrawnRun drawn[kPlainBatch];
        uint32_t ends[kPlainBatch];
        uint32_t made = 0;
        while (made + kBlockRuns <= kPlainBatch && !draw.done()) made += draw.Draw(drawn + made, ends + made);
        DitherRun runs[kPlainBatch];
        for (uint32_t k = 0; k < made; ++k) {
            runs[k] = DitherRun{src, dst, drawn[k].length, drawn[k].red, drawn[k].green, drawn[k].blue};
            src += size_t{drawn[k].length} * 3;
            dst += drawn[k].length;
        }
        DitherRunsPlain(runs, made);
    }
}

}  // namespace

void DitherRunsPlain(DitherRun* runs, uint32_t count) {
    for (uint32_t first = 0; first < count; first += kRunsTogether) {
        const uint32_t made = count - first < kRunsTogether ? count - first : kRunsTogether;
        DitherRun* group = runs + first;
        if (made == kRunsTogether) {
            uint32_t shortest = UINT32_MAX;
            for (uint32_t k = 0; k < made; ++k)
                if (group[k].left < shortest) shortest = group[k].left;
            // In locals, so that the four runs' state stays in registers.
            DitherRun a = group[0], b = group[1], c = group[2], d = group[3];
            for (uint32_t i = 0; i < shortest; ++i) {
                Step(a);
                Step(b);
                Step(c);
                Step(d);
            }
            group[0] = a;
            group[1] = b;
            group[2] = c;
            group[3] = d;
        }
        for (uint32_t k = 0; k < made; ++k)
            while (group[k].left > 0) Step(group[k]);
    }
}

DitherKernels DitherKernelsFor(CpuLevel level) {
#if defined(__i386__) || defined(__x86_64__)
    if (level == CpuLevel::kAvx512) return {&DrawBlockRunsAvx2, &DitherLanesAvx512};
    if (level == CpuLevel::kAvx2) return {&DrawBlockRunsAvx2, &DitherLanesAvx2};
#endif
#ifdef BMP_SIMD_NEON
    if (level == CpuLevel::kNeon) return {&DrawBlockRunsNeon, &DitherLanesNeon};
#endif
    static_cast<void>(level);
    return {nullptr, nullptr};
}

void DitherRowsAt(CpuLevel level, DitherGenerator& generator, uint8_t* dst, const uint8_t* src, uint32_t width,
                  uint32_t rows, int32_t firstRow, int32_t rowStep) {
    const DitherKernels kernels = DitherKernelsFor(level);
    if (width == 0) {
        // No runs; every row is still seeded, in turn.
        for (uint32_t row = 0; row < rows; ++row)
            generator.SeedForRow(static_cast<uint32_t>(firstRow + static_cast<int32_t>(row) * rowStep));
        return;
    }
    const uint32_t pixels = width * rows;
    // Rows after rows in the lanes need every row's first run whole.
    const bool inLanes =
        kernels.lanes != nullptr && pixels >= kLeastLanePixels && (rows == 1 || width >= kShortestRun);
    RunDrawer draw(generator, DitherRowSpan{width, rows, firstRow, rowStep}, kernels.drawBlock, inLanes);
    if (inLanes)
        DitherInLanes(kernels.lanes, draw, dst, src, pixels);
    else
        DitherPlainly(draw, dst, src);
}

void DitherRows(DitherGenerator& generator, uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t rows,
                int32_t firstRow, int32_t rowStep) {
    // Found once; a race only stores the same level twice.
    static const CpuLevel best = BestCpuLevel();
    DitherRowsAt(best, generator, dst, src, width, rows, firstRow, rowStep);
}

void DitherRowAt(CpuLevel level, DitherGenerator& generator, uint8_t* dst, const uint8_t* src, int32_t count,
                 int32_t rowIndex) {
    DitherRowsAt(level, generator, dst, src, count > 0 ? static_cast<uint32_t>(count) : 0, 1, rowIndex, 1);
}

void DitherRow(DitherGenerator& generator, uint8_t* dst, const uint8_t* src, int32_t count, int32_t rowIndex) {
    DitherRows(generator, dst, src, count > 0 ? static_cast<uint32_t>(count) : 0, 1, rowIndex, 1);
}

}  // namespace bmp
