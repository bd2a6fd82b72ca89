#include "read_call.h"

#include "reader/inspect/headers_in_memory.h"
#include "refhost/instance.h"
#include "refhost/stream_host.h"
#include "tool/bmp_metadata.h"
#include "tool/file_report.h"
#include "tool/refusal_reason.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace pybmp {
namespace {

// Bytes the caller lends for the call: read in place, never written.
class BorrowedBytes : public refhost::StreamBackend {
public:
    BorrowedBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Open(bool forWriting) override { return !forWriting; }
    bool Close() override { return true; }
    uint32_t ReadAt(int64_t position, void* buffer, uint32_t count) override {
        if (position < 0 || static_cast<uint64_t>(position) >= size_) return 0;
        const size_t n = std::min<size_t>(count, size_ - static_cast<size_t>(position));
        std::memcpy(buffer, data_ + position, n);
        return static_cast<uint32_t>(n);
    }
    uint32_t WriteAt(int64_t, const void*, uint32_t) override { return 0; }

private:
    const uint8_t* data_;
    size_t size_;
};

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The headers, the palette and the masks lie well inside this many bytes.
constexpr size_t kHeadBytes = 4096;

// The first `limit` bytes of the input (all of it when limit is 0); false
// with errno kept when a path cannot be opened or read.
bool InputBytes(const BmpInput& input, size_t limit, std::vector<uint8_t>* bytes, int* systemError) {
    if (!input.isPath) {
        const size_t n = limit == 0 ? input.size : std::min(limit, input.size);
        bytes->assign(input.data, input.data + n);
        return true;
    }
    File file(std::fopen(input.path.c_str(), "rb"), &std::fclose);
    if (!file) {
        *systemError = errno != 0 ? errno : EIO;
        return false;
    }
    bytes->clear();
    uint8_t buffer[1 << 16];
    for (;;) {
        const size_t want = limit == 0 ? sizeof buffer : std::min(sizeof buffer, limit - bytes->size());
        const size_t n = want == 0 ? 0 : std::fread(buffer, 1, want, file.get());
        bytes->insert(bytes->end(), buffer, buffer + n);
        if (n < want || want == 0) break;
    }
    if (std::ferror(file.get())) {
        *systemError = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

uint32_t AddSource(refhost::Environment& env, const BmpInput& input) {
    if (input.isPath) return env.AddPathSource(input.path);
    const uint8_t* data = input.data;
    const size_t size = input.size;
    return env.AddBackendSource([data, size] { return std::make_unique<BorrowedBytes>(data, size); });
}

// What the headers of `input` say; false (errno and its text kept) when a
// path cannot be read.
bool LearnFacts(const BmpInput& input, HeaderFacts* facts, int* systemError, std::string* reason) {
    std::vector<uint8_t> head;
    if (!InputBytes(input, kHeadBytes, &head, systemError)) {
        *reason = std::strerror(*systemError);
        return false;
    }
    const bmp::HeaderParse parse = bmp::ParseBmpHeaders(head.data(), head.size());
    const bmp::BmpHeaderInfo& info = parse.info;
    *facts = HeaderFacts{info.bitsPerPixel, tool::CompressionName(info.compression),
                         static_cast<int>(info.headerSize), info.xDpi, info.yDpi, {},
                         tool::ReadBmpMetadata(head).explicitAlpha};
    for (int32_t i = 0; i < info.entryCount && i < kPaletteSlots; ++i) {
        facts->palette.push_back(static_cast<uint8_t>(info.palette[i].red >> 8));
        facts->palette.push_back(static_cast<uint8_t>(info.palette[i].green >> 8));
        facts->palette.push_back(static_cast<uint8_t>(info.palette[i].blue >> 8));
    }
    return true;
}

// ReadImage of `input` into `receptor` through a new instance of the module;
// every object of the read is released when it returns.
VekResult ReadInto(refhost::Environment& env, const BmpInput& input, ArrayReceptor& receptor) {
    refhost::Instance instance(env);
    VekResult result = instance.initResult();
    if (result != kVekOk) return result;
    auto reader = instance.Get<IVekReader>(kIidVekReader, &result);
    if (!reader) return result != kVekOk ? result : kErrGeneric;
    result = reader->ops->SetReadSource(reader.get(), AddSource(env, input));
    if (result != kVekOk) return result;
    return reader->ops->ReadImage(reader.get(), receptor.get(), &kIidVekReceptorPixels);
}

// Why the module refused `input`, in plain words.
std::string RefusalOf(const BmpInput& input, VekResult code, const ArrayReceptor& receptor) {
    if (!receptor.refusal().empty()) return receptor.refusal();
    std::vector<uint8_t> whole;
    int ignored = 0;
    return InputBytes(input, 0, &whole, &ignored) ? tool::RefusalReason(whole, code) : tool::ResultText(code);
}

// A fourth byte that is zero in every pixel is one the writer left unused,
// unless the header names an alpha mask: then it is meant.
void MakeOpaqueIfAlphaUnused(DecodedImage& image, Want want, bool explicitAlpha) {
    if (image.channels != 4 || image.anyAlpha || explicitAlpha) return;
    uint8_t* p = image.pixels.get();
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (want == Want::kAuto) {
        // In place, front to back: pixel i moves from 4i to 3i, never ahead of itself.
        for (size_t i = 0; i < count; ++i) std::memmove(p + 3 * i, p + 4 * i, 3);
        image.channels = 3;
    } else {
        for (size_t i = 0; i < count; ++i) p[4 * i + 3] = 255;
    }
}

}  // namespace

ReadOutcome ReadThroughModule(const refhost::ModuleLibrary& module, const BmpInput& input, Want want,
                              uint64_t maxPixels) {
    ReadOutcome outcome;
    if (!LearnFacts(input, &outcome.facts, &outcome.systemError, &outcome.reason)) return outcome;

    refhost::Environment env(module);
    ArrayReceptor& receptor = env.Make<ArrayReceptor>(want, maxPixels);
    outcome.code = ReadInto(env, input, receptor);
    receptor.Release();
    const std::string problems = env.Report();

    if (outcome.code == kVekOk && !receptor.ended()) {
        outcome.code = kErrGeneric;
        outcome.reason = "the module reported success before the last row";
    } else if (outcome.code == kVekOk && !problems.empty()) {
        outcome.code = kErrGeneric;
        outcome.reason = "the module left host objects out of balance: " + problems;
    } else if (outcome.code != kVekOk) {
        outcome.reason = RefusalOf(input, outcome.code, receptor);
    } else {
        outcome.image = receptor.TakeImage();
        MakeOpaqueIfAlphaUnused(outcome.image, want, outcome.facts.explicitAlpha);
    }
    return outcome;
}

OfferOutcome OfferThroughModule(const refhost::ModuleLibrary& module, const BmpInput& input) {
    OfferOutcome outcome;
    if (!LearnFacts(input, &outcome.facts, &outcome.systemError, &outcome.reason)) return outcome;
    refhost::Environment env(module);
    ArrayReceptor& receptor = env.Make<ArrayReceptor>(Want::kOfferOnly, 0);
    const VekResult code = ReadInto(env, input, receptor);
    receptor.Release();
    outcome.kinds = receptor.offeredKinds();
    outcome.size = receptor.offeredSize();
    if (!outcome.kinds.empty()) {
        outcome.code = kVekOk;
    } else {
        outcome.code = code != kVekOk ? code : kErrGeneric;
        outcome.reason = RefusalOf(input, outcome.code, receptor);
    }
    return outcome;
}

std::string InfoJson(const refhost::ModuleLibrary& module, const BmpInput& input, const std::string& name,
                     int* systemError) {
    std::vector<uint8_t> bytes;
    if (!InputBytes(input, 0, &bytes, systemError)) return std::string();
    return tool::ReportJson(tool::ExamineBytes(module, name, bytes));
}

}  // namespace pybmp
