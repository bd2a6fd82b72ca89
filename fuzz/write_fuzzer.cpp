// Exports through the module, the input choosing everything a host chooses:
// the image (kind, index bits, width and height, kept small), its palette
// and rows, the output depth, the kinds and row orders the pixel source
// offers, where the host's stream stands, and a plan of host calls that
// fail or move fewer bytes. Each file written is read back by the module's
// own reader and must hold the pixels the depth promises
// (write_read_back.h); a failed write must leave the ledger balanced. With
// no faults and the source's own offer of kinds every write must succeed,
// but for RLE8 without bottom-up rows.
#include "fuzz/fuzz_checks.h"
#include "fuzz/write_read_back.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

namespace {

using fuzz::FaultRule;
using refhost::HostOp;

constexpr int32_t kMaxWidth = 512;
constexpr int32_t kMaxHeight = 16;
constexpr int kMaxFaults = 3;

// The host calls a write makes.
constexpr HostOp kWriteOps[] = {HostOp::Allocate, HostOp::CreateHostObject, HostOp::Write, HostOp::GetPosition,
                                HostOp::SetPosition, HostOp::Flush, HostOp::Close};
constexpr VekResult kCodes[] = {kErrGeneric, kErrOutOfMemory, kErrEndOfData, VEK_RESULT(0x80047776u)};

std::unique_ptr<refhost::ModuleLibrary> module;

FaultRule TakeFault(FuzzedDataProvider& in) {
    FaultRule rule{};
    rule.op = in.PickValueInArray(kWriteOps);
    rule.call = in.ConsumeIntegralInRange<uint64_t>(1, 64);
    rule.how = static_cast<FaultRule::How>(in.ConsumeIntegralInRange<int>(FaultRule::kFailAt, FaultRule::kShortAt));
    rule.code = in.PickValueInArray(kCodes);
    rule.limit = in.ConsumeIntegralInRange<uint32_t>(0, 600);
    return rule;
}

// Every row byte from the input; when it runs out, what it gave is repeated
// (zeros if it gave nothing), so that short inputs still make whole images.
void FillRows(FuzzedDataProvider& in, std::vector<uint8_t>& pixels) {
    const std::vector<uint8_t> given = in.ConsumeBytes<uint8_t>(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = given.empty() ? 0 : given[i % given.size()];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    module = fuzz::LoadBeside(refhost::ModuleLibrary::FileName());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // One of RGB, RGBA, or indices of 1, 2, 4 or 8 bits.
    const int shape = in.ConsumeIntegralInRange(0, 5);
    const int32_t kind = shape == 0 ? kPixelRGB : shape == 1 ? kPixelRGBA : kPixelIndexed;
    const int32_t indexBits = shape < 2 ? 8 : 1 << (shape - 2);
    const int32_t width = in.ConsumeIntegralInRange<int32_t>(1, kMaxWidth);
    const int32_t height = in.ConsumeIntegralInRange<int32_t>(1, kMaxHeight);

    fuzz::WriteCase write;
    write.depth = in.ConsumeIntegralInRange<int32_t>(kDepth8, kDepth32Alpha);
    write.image = refhost::BlankImage(kind, indexBits, width, height);
    // 0: the source's own offer; 1: its own kind only; 2: RGB only; 3: RGBA only.
    const int kinds = in.ConsumeIntegralInRange(0, 3);
    if (kinds == 1) write.offeredKinds = {kind};
    if (kinds == 2) write.offeredKinds = {kPixelRGB};
    if (kinds == 3) write.offeredKinds = {kPixelRGBA};
    // 0: both orders, bottom-up first (its own offer); 1: both, top-down
    // first; 2: bottom-up only; 3: top-down only.
    const int orders = in.ConsumeIntegralInRange(0, 3);
    if (orders == 1) write.offeredOrders = {kRowsTopDown, kRowsBottomUp};
    if (orders == 2) write.offeredOrders = {kRowsBottomUp};
    if (orders == 3) write.offeredOrders = {kRowsTopDown};
    // Mostly at the start of the stream, else a little way into it.
    if (in.ConsumeIntegralInRange(0, 7) == 7) write.startAt = in.ConsumeIntegralInRange<int32_t>(1, 64);
    const int faults = in.ConsumeIntegralInRange(0, kMaxFaults);
    for (int i = 0; i < faults; ++i) write.faults.push_back(TakeFault(in));

    for (refhost::Rgba& entry : write.image.palette)
        entry = {in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(), 255};
    FillRows(in, write.image.pixels);

    const fuzz::WriteOutcome outcome = fuzz::WriteAndReadBack(*module, write);
    // RLE8 output is refused when bottom-up rows are not on offer.
    const bool refusable = write.depth == kDepth8RLE && orders == 3;
    if (outcome.result != kVekOk && write.faults.empty() && kinds == 0 && !refusable)
        fuzz::Fail("a write without faults fails",
                   "result " + std::to_string(outcome.result) + "; " + fuzz::Describe(write));
    return 0;
}
