#include "tool/codec_session.h"

#include "refhost/image_export.h"
#include "refhost/instance.h"
#include "refhost/property_list_host.h"
#include "refhost/read_bmp.h"
#include "refhost/stream_host.h"
#include "tool/bmp_metadata.h"
#include "tool/interruption.h"
#include "tool/platform.h"
#include "tool/refusal_reason.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The writer's third export option: 32-bit output with bit fields for every
// channel and the sRGB colour space, which every reader takes as alpha.
#ifndef kPropKeyAlphaBitFields
#define kPropKeyAlphaBitFields "PixelFormat_AlphaBitFields"
#endif

namespace tool {
namespace {

// The receptor's image (rows of packed indices or RGB/RGBA) as the tool's.
Image FromReceptorImage(refhost::Image& decoded, bool explicitAlpha) {
    Image image;
    image.width = decoded.width;
    image.height = decoded.height;
    const size_t pixels = image.pixelCount();
    if (decoded.kind == kPixelIndexed) {
        image.channels = 1;
        image.pixels.resize(pixels);
        const int32_t bits = decoded.componentBits;
        unsigned highest = 0;
        for (int32_t y = 0; y < decoded.height; ++y) {
            const uint8_t* in = decoded.row(y);
            uint8_t* out = &image.pixels[static_cast<size_t>(y) * decoded.width];
            for (int32_t x = 0; x < decoded.width; ++x) {
                int64_t bit = int64_t{x} * bits;
                unsigned index = (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                out[x] = static_cast<uint8_t>(index);
                highest = std::max(highest, index);
            }
        }
        for (unsigned i = 0; i <= highest && 3 * i + 2 < decoded.palette.size(); ++i)
            image.palette.push_back({decoded.palette[3 * i], decoded.palette[3 * i + 1], decoded.palette[3 * i + 2]});
        return image;
    }
    image.channels = decoded.kind == kPixelRGBA ? 4 : 3;
    image.pixels = std::move(decoded.pixels);
    if (image.channels == 4 && !explicitAlpha) {
        // Most writers leave the fourth byte of 32-bit pixels unused (zero):
        // such an image is opaque, as other viewers show it. A header that
        // names an alpha mask means it, zero or not.
        bool anyAlpha = false;
        for (size_t i = 3; i < image.pixels.size() && !anyAlpha; i += 4) anyAlpha = image.pixels[i] != 0;
        if (!anyAlpha) {
            for (size_t i = 0; i < pixels; ++i) std::memmove(&image.pixels[3 * i], &image.pixels[4 * i], 3);
            image.pixels.resize(pixels * 3);
            image.channels = 3;
        }
    }
    return image;
}

refhost::SourceImage ToSourceImage(Image&& image) {
    refhost::SourceImage source;
    source.width = image.width;
    source.height = image.height;
    source.kind = image.indexed() ? kPixelIndexed : image.channels == 4 ? kPixelRGBA : kPixelRGB;
    source.indexBits = 8;
    for (const auto& entry : image.palette) source.palette.push_back({entry[0], entry[1], entry[2], 255});
    if (image.metadata.xPixelsPerMetre > 0 && image.metadata.yPixelsPerMetre > 0) {
        source.xDpi = std::max(1, DotsPerInch(image.metadata.xPixelsPerMetre));
        source.yDpi = std::max(1, DotsPerInch(image.metadata.yPixelsPerMetre));
    }
    source.pixels = std::move(image.pixels);
    return source;
}

std::string Unbalanced(const refhost::Environment& env) {
    return "the module left host objects out of balance: " + env.Report();
}

bool StopRequested() { return interruption::Requested(); }

// The tool names every file in UTF-8, so that any name works on Windows
// too; it gives the module streams only, never a path.
constexpr refhost::platform::FileNames kToolFileNames = refhost::platform::FileNames::kUtf8;

BmpMetadata MetadataOf(const InputFile& input) {
    if (input.inMemory) return ReadBmpMetadata(input.bytes);
    std::FILE* file = platform::OpenFile(input.name, "rb");
    if (file == nullptr) return BmpMetadata();
    BmpMetadata metadata = ReadBmpMetadata([file](uint64_t offset, uint8_t* out, size_t count) -> size_t {
        if (offset > 0x7FFFFFFF || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return 0;
        return std::fread(out, 1, count, file);
    });
    std::fclose(file);
    return metadata;
}

// WriteToStream on a stream the host opened; the host flushes and closes
// it afterwards, and a failed close fails the write. `osError` gets the
// system's words for a failed file operation.
VekResult WriteThroughStream(refhost::StreamHost& stream, IVekWriter* writer, std::string* osError) {
    VekResult result = stream.Open(kStreamWrite, kStreamOpenFlag);
    if (result == kVekOk) {
        stream.AddRef();  // the reference WriteToStream takes over
        result = writer->ops->WriteToStream(writer, stream.get());
        if (stream.Flush() != kVekOk && result == kVekOk) result = kErrGeneric;
    }
    if (stream.Close() != kVekOk && result == kVekOk) result = kErrGeneric;
    *osError = stream.osError();
    stream.Release();
    return result;
}

}  // namespace

int32_t DotsPerInch(int32_t pixelsPerMetre) {
    return static_cast<int32_t>(std::lround(pixelsPerMetre * 0.0254));
}

VekResult SetExportOptions(refhost::Environment& env, IVekWriter* writer, const EncodeSettings& settings) {
    refhost::PropertyListHost& list = env.Make<refhost::PropertyListHost>();
    const refhost::DepthProperties properties = refhost::PropertiesOf(settings.depth);
    list.SetInt(kPropKeyBitsPerPixel, properties.bits);
    list.SetInt(kPropKeyCompression, properties.compression);
    const uint8_t alpha = settings.alphaBitFields ? 1 : 0;
    list.Set(kPropBool, &alpha, 1, kPropKeyAlphaBitFields);
    VekResult result = writer->ops->SetExportOptions(writer, list.get());
    list.Release();
    return result;
}

bool DecodeBmp(const refhost::ModuleLibrary& module, const InputFile& input, Image* image, JobProgress* progress,
               std::string* error) {
    refhost::Environment env(module, kToolFileNames);
    refhost::ReceptorPlan plan;
    if (progress != nullptr) {
        plan.onRow = [progress](int64_t rows, int32_t height) {
            progress->total.store(static_cast<uint64_t>(height));
            progress->done.store(static_cast<uint64_t>(rows));
        };
    }
    plan.stopRequested = &StopRequested;
    refhost::Image decoded;
    refhost::ReadOutcome outcome = input.inMemory
                                       ? refhost::ReadBmp(env, refhost::MakeMemoryFile(input.bytes), plan, &decoded)
                                       : refhost::ReadBmpFile(env, input.name, plan, &decoded);
    if (outcome.result == kErrCancelled && interruption::Requested()) {
        *error = "interrupted";
        return false;
    }
    if (outcome.result != kVekOk) {
        std::vector<uint8_t> bytes;
        std::string readError;
        if (input.inMemory) *error = RefusalReason(input.bytes, outcome.result);
        else *error = ReadWholeFile(input.name, &bytes, &readError) ? RefusalReason(bytes, outcome.result) : readError;
        return false;
    }
    if (!env.Report().empty()) {
        *error = Unbalanced(env);
        return false;
    }
    BmpMetadata metadata = MetadataOf(input);
    *image = FromReceptorImage(decoded, metadata.explicitAlpha);
    image->metadata = std::move(metadata.image);
    return true;
}

bool EncodeBmp(const refhost::ModuleLibrary& module, Image image, const EncodeSettings& settings,
               PendingOutput& output, JobProgress* progress, std::string* error) {
    if (!output.Begin(error)) return false;
    refhost::Environment env(module, kToolFileNames);
    VekResult result;
    std::string osError;
    refhost::MemoryFilePtr memory = refhost::MakeMemoryFile();
    const int32_t height = image.height;
    {
        refhost::PixelSourceHost& source = env.Make<refhost::PixelSourceHost>(ToSourceImage(std::move(image)));
        if (progress != nullptr) {
            progress->total.store(static_cast<uint64_t>(height));
            source.beforeCall = [progress](int call) {
                if (call >= 2) progress->done.store(static_cast<uint64_t>(call - 2));
            };
        }
        source.stopRequested = &StopRequested;
        {
            refhost::Instance instance(env);
            result = instance.initResult();
            auto writer = result == kVekOk ? instance.Get<IVekWriter>(kIidVekWriter, &result) : vek::HostRef<IVekWriter>();
            if (writer) result = SetExportOptions(env, writer.get(), settings);
            if (writer && result == kVekOk) {
                writer->ops->SetPixelSource(writer.get(), source.get());
                refhost::StreamHost& stream =
                    output.direct() ? env.NewMemoryStream(memory) : env.NewFileStream(output.temporaryPath());
                result = WriteThroughStream(stream, writer.get(), &osError);
            } else if (result == kVekOk) {
                result = kErrGeneric;
            }
        }
        source.Release();
    }
    if (result == kErrCancelled && interruption::Requested()) {
        *error = "interrupted";
        return false;
    }
    if (!osError.empty()) {
        *error = output.target() + ": cannot write the file: " + osError;
        return false;
    }
    if (result != kVekOk) {
        *error = "the module could not write the image: " + ResultText(result);
        return false;
    }
    if (!env.Report().empty()) {
        *error = Unbalanced(env);
        return false;
    }
    return !output.direct() || output.WriteAll(memory->bytes, error);
}

}  // namespace tool
