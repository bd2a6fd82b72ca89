/*
 * Measures a decode's memory growth through Linux's /proc files. The BMP file, receptor and reader
 * are set up first, then the peak is reset, the current size read, the image decoded and the new
 * peak read. That order keeps the setup's own memory out of the difference. A failure at a step
 * leaves measured false and gives the reason in why.
 */
#include "bench/peak_memory.h"

#include "bench/bench_images.h"
#include "bench/lean_receptor.h"
#include "refhost/instance.h"

#include <cstdio>
#include <cstring>

namespace bench {
namespace {

// A field of /proc/self/status in bytes, or -1.
int64_t StatusBytes(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    int64_t value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') value = std::atoll(line + length + 1) * 1024;
    std::fclose(f);
    return value;
}

bool ResetPeak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return false;
    // Writing 5 sets the peak resident size, VmHWM, back to the current size. The write is
    // buffered, so a refusal by the kernel may show only when fclose flushes it.
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

PeakGrowth PeakGrowthOfRead(const refhost::ModuleLibrary& module, int32_t width, int32_t height) {
    PeakGrowth growth;
    refhost::Environment env(module);
    std::vector<uint8_t> none;
    // The receptor keeps no image, so its own buffer cannot hide the decoder's use: at 4096 x 4096
    // it would add 4096 * 4096 * 3 bytes, 48 MiB.
    LeanReceptor& receptor = env.Make<LeanReceptor>(kPixelRGB, false, &none);
    const uint32_t source = env.AddMemorySource(refhost::MakeMemoryFile(MakeFile(Stored::k24, width, height)));
    refhost::Instance instance(env);
    auto reader = instance.Get<IVekReader>(kIidVekReader);
    if (!reader || reader->ops->SetReadSource(reader.get(), source) != kVekOk) {
        growth.why = "no reader";
        return growth;
    }
    if (!ResetPeak()) {
        growth.why = "the peak resident size cannot be reset";
        return growth;
    }
    const int64_t before = StatusBytes("VmRSS");
    const VekResult result = reader->ops->ReadImage(reader.get(), receptor.get(), &kIidVekReceptorPixels);
    const int64_t peak = StatusBytes("VmHWM");
    if (result != kVekOk || !receptor.ended() || before < 0 || peak < 0) {
        growth.why = "the read failed";
        return growth;
    }
    growth.measured = true;
    growth.bytes = peak - before;
    return growth;
}

}  // namespace bench
