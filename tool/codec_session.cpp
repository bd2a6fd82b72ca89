#include "tool/codec_session.h"

#include "refhost/image_export.h"
#include "refhost/instance.h"
#include "refhost/property_list_host.h"
#include "refhost/read_bmp.h"
#include "refhost/stream_host.h"
#include "tool/bmp_metadata.h"
#include "tool/image_files.h"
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

// Packed indices of `bits` bits, rows of `packedBytes`, unpacked to one byte
// each in the same buffer: from the last row and the last pixel back, so
// that every index is read before its place is written. The highest index.
unsigned UnpackIndicesInPlace(std::vector<uint8_t>& pixels, int32_t width, int32_t height, int32_t bits,
                              size_t packedBytes) {
    const size_t w = static_cast<size_t>(width);
    pixels.resize(w * static_cast<size_t>(height));
    unsigned highest = 0;
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* in = pixels.data() + packedBytes * static_cast<size_t>(y);
        uint8_t* out = pixels.data() + w * static_cast<size_t>(y);
        for (size_t x = w; x-- > 0;) {
            const size_t bit = x * static_cast<size_t>(bits);
            const unsigned index = (in[bit / 8] >> (8 - bits - static_cast<int32_t>(bit % 8))) & ((1u << bits) - 1);
            out[x] = static_cast<uint8_t>(index);
            highest = std::max(highest, index);
        }
    }
    return highest;
}

// The receptor's image (rows of packed indices or RGB/RGBA) as the tool's,
// in the same buffer.
Image FromReceptorImage(refhost::Image& decoded, bool explicitAlpha) {
    Image image;
    image.width = decoded.width;
    image.height = decoded.height;
    const size_t pixels = image.pixelCount();
    if (decoded.kind == kPixelIndexed) {
        image.channels = 1;
        const unsigned highest = UnpackIndicesInPlace(decoded.pixels, decoded.width, decoded.height,
                                                      decoded.componentBits, decoded.rowBytes());
        image.pixels = std::move(decoded.pixels);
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

bool DecodeBmpTo(const refhost::ModuleLibrary& module, const InputFile& input, ImageWriter& writer,
                 JobProgress* progress, Image* described, uint64_t maxPixels, std::string* error) {
    refhost::Environment env(module, kToolFileNames);
    // What the headers say beyond the pixels, read before the pixels, so that
    // rows can be written as they come.
    BmpMetadata metadata = MetadataOf(input);
    refhost::ReceptorPlan plan;
    // An image within the pixel limit may be held, at four bytes a pixel at
    // most; one that cannot be allocated fails as out of memory.
    plan.maxPixels = maxPixels;
    plan.maxImageBytes = 4 * maxPixels;
    if (progress != nullptr) {
        plan.onRow = [progress](int64_t rows, int32_t height) {
            progress->total.store(static_cast<uint64_t>(height));
            progress->done.store(static_cast<uint64_t>(rows));
        };
    }
    plan.stopRequested = &StopRequested;
    // Rows of a top-down file of colours whose kind the header settles go to
    // the writer as they arrive; anything else is assembled first.
    bool streaming = false;
    std::string writeError;
    plan.keepPixelsFor = [&](const PixelImageInfo& info, int32_t order) {
        const int32_t kind = info.format.pixelKind;
        streaming = order == kRowsTopDown && (kind == kPixelRGB || (kind == kPixelRGBA && metadata.explicitAlpha));
        if (!streaming) return true;
        described->width = info.width;
        described->height = info.height;
        described->channels = kind == kPixelRGBA ? 4 : 3;
        described->metadata = metadata.image;
        if (!writer.Begin(*described, &writeError) && writeError.empty()) writeError = "cannot write the image";
        return false;
    };
    plan.takeRow = [&](int32_t, const uint8_t* pixels) {
        return !streaming || (writeError.empty() && writer.Row(pixels, &writeError));
    };
    refhost::Image decoded;
    refhost::ReadOutcome outcome = input.inMemory
                                       ? refhost::ReadBmp(env, refhost::MakeMemoryFile(input.bytes), plan, &decoded)
                                       : refhost::ReadBmpFile(env, input.name, plan, &decoded);
    if (outcome.result == kErrCancelled && interruption::Requested()) {
        *error = "interrupted";
        return false;
    }
    if (!writeError.empty()) {
        *error = writeError;
        return false;
    }
    if (outcome.result != kVekOk && !outcome.receptor->refusal().empty()) {
        *error = PixelLimitReason(outcome.receptor->refusal());
        return false;
    }
    if (outcome.result != kVekOk) {
        // Only the headers are read again, to say why.
        *error = input.inMemory ? RefusalReason(input.bytes, outcome.result)
                                : RefusalReasonOfFile(input.name, outcome.result);
        return false;
    }
    if (!env.Report().empty()) {
        *error = Unbalanced(env);
        return false;
    }
    if (streaming) return writer.End(error);
    Image image = FromReceptorImage(decoded, metadata.explicitAlpha);
    image.metadata = std::move(metadata.image);
    *described = image.Header();
    return WriteWholeImage(writer, image, error);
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
