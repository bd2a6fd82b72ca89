// Whole files through the module, as a host reads them: the reference host
// with its strict receptor, once with the first kind offered and once as RGB.
// After each read the ledger must be balanced (every reference, stream and
// block back, no protocol misuse), and a read reports success exactly when
// the receptor got every row and EndImage. Every successful read is made
// again by a copy of the module that takes the plain row kernels only; the
// two must deliver the same image, byte for byte.
#include "fuzz/fuzz_checks.h"
#include "refhost/read_bmp.h"

#include <memory>

namespace {

// Images beyond these are refused by the receptor at BeginImage, so that a
// run stays fast; everything up to BeginImage is still reached. Rows are
// bounded apart from bytes: an image 0 pixels wide costs a call a row.
constexpr uint64_t kMaxImageBytes = uint64_t{256} << 10;
constexpr int64_t kMaxImageRows = 2048;

std::unique_ptr<refhost::ModuleLibrary> fastModule;
std::unique_ptr<refhost::ModuleLibrary> plainModule;

// One image buffer for each read of an input, kept from run to run.
struct Buffers {
    refhost::Image fast, plain;
};
Buffers buffers[2];

// The result of one read through `module` into `image`, with the ledger and
// the receptor checked.
VekResult ReadChecked(const refhost::ModuleLibrary& module, const refhost::MemoryFilePtr& file,
                      const refhost::ReceptorPlan& plan, refhost::Image* image) {
    refhost::Environment env(module);
    refhost::ReadOutcome outcome = refhost::ReadBmp(env, file, plan, image);
    if ((outcome.result == kVekOk) != outcome.receptor->ended())
        fuzz::Fail("success and EndImage disagree", "result " + std::to_string(outcome.result));
    fuzz::RequireBalanced(env, "a read");
    return outcome.result;
}

std::string Shape(const refhost::Image& image) {
    return "kind " + std::to_string(image.kind) + ", " + std::to_string(image.width) + "x" +
           std::to_string(image.height) + ", " + std::to_string(image.components) + " components of " +
           std::to_string(image.componentBits) + " bits";
}

void RequireSame(const refhost::Image& fast, const refhost::Image& plain) {
    const bool sameShape = fast.kind == plain.kind && fast.width == plain.width && fast.height == plain.height &&
                           fast.components == plain.components && fast.componentBits == plain.componentBits;
    if (!sameShape) fuzz::Fail("the plain kernels read another shape", Shape(fast) + " against " + Shape(plain));
    if (fast.palette != plain.palette) fuzz::Fail("the plain kernels read another palette", Shape(fast));
    if (fast.pixels != plain.pixels) {
        size_t at = 0;
        while (at < fast.pixels.size() && at < plain.pixels.size() && fast.pixels[at] == plain.pixels[at]) ++at;
        const size_t rowBytes = fast.rowBytes() != 0 ? fast.rowBytes() : 1;
        fuzz::Fail("the plain kernels read other pixels",
                   Shape(fast) + "; first difference in row " + std::to_string(at / rowBytes) + " at byte " +
                       std::to_string(at % rowBytes));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fastModule = fuzz::LoadBeside(refhost::ModuleLibrary::FileName());
    plainModule = fuzz::LoadBeside("libbmpcodec_plain.so");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const refhost::MemoryFilePtr file = refhost::MakeMemoryFile(std::vector<uint8_t>(data, data + size));
    const int32_t kinds[2] = {-1, kPixelRGB};
    for (int read = 0; read < 2; ++read) {
        refhost::ReceptorPlan plan;
        plan.preferKind = kinds[read];
        plan.maxImageBytes = kMaxImageBytes;
        plan.maxImageRows = kMaxImageRows;
        Buffers& images = buffers[read];
        if (ReadChecked(*fastModule, file, plan, &images.fast) != kVekOk) continue;
        const VekResult plain = ReadChecked(*plainModule, file, plan, &images.plain);
        if (plain != kVekOk) fuzz::Fail("the plain kernels refuse a file", "result " + std::to_string(plain));
        RequireSame(images.fast, images.plain);
    }
    return 0;
}
