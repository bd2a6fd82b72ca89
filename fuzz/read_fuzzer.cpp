// Whole files through the module, as a host reads them: the reference host
// with its strict receptor, once with the first kind offered and once as RGB.
// After each read the ledger must be balanced (every reference, stream and
// block back, no protocol misuse), and a read reports success exactly when
// the receptor got every row and EndImage.
#include "refhost/read_bmp.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Images beyond this are refused by the receptor at BeginImage, so that a
// run stays fast; everything before BeginImage is still reached.
constexpr uint64_t kMaxImageBytes = uint64_t{4} << 20;

std::unique_ptr<refhost::ModuleLibrary> module;

void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "read_fuzzer: %s\n%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    module = refhost::ModuleLibrary::Load(refhost::ModuleLibrary::DefaultPath(), &error);
    if (!module) Fail("cannot load the module", error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int32_t kind : {-1, static_cast<int32_t>(kPixelRGB)}) {
        refhost::Environment env(*module);
        refhost::ReceptorPlan plan;
        plan.preferKind = kind;
        plan.maxImageBytes = kMaxImageBytes;
        auto outcome = refhost::ReadBmp(env, refhost::MakeMemoryFile(std::vector<uint8_t>(data, data + size)), plan);
        if ((outcome.result == kVekOk) != outcome.receptor->ended())
            Fail("success and EndImage disagree", "result " + std::to_string(outcome.result));
        std::string report = env.Report();
        if (!report.empty()) Fail("host objects out of balance", report);
    }
    return 0;
}
