/*
 * Runs an export through nested helpers: WithSource makes and releases the pixel source,
 * WithWriter makes the instance and its writer and sets the depth, and the innermost step writes
 * to a stream or a path. A failure in setting up the instance, writer, depth or stream is returned
 * at once as the result, and the write is then skipped.
 */
#include "refhost/image_export.h"

#include "refhost/instance.h"
#include "refhost/property_list_host.h"
#include "refhost/stream_host.h"

namespace refhost {

DepthProperties PropertiesOf(int32_t depth) {
    switch (depth) {
        case kDepth8:
            return {8, 0};
        case kDepth8RLE:
            return {8, 1};
        case kDepth16:
            return {16, 0};
        case kDepth32Alpha:
            return {32, 0};
        default:
            return {24, 0};
    }
}

Rgba WrittenColour(Rgba c, int32_t depth, bool rowsHadAlpha) {
    if (depth == kDepth16)
        for (int i = 0; i < 3; ++i) c[i] = static_cast<uint8_t>((c[i] & 0xF8) | (c[i] >> 5));
    if (depth != kDepth32Alpha || !rowsHadAlpha) c[3] = 255;
    return c;
}

namespace {

// Runs `write` on the writer of a new instance set up for `depth` and `source`.
template <class Write>
VekResult WithWriter(Environment& env, PixelSourceHost& source, int32_t depth, Write write) {
    Instance instance(env);
    if (instance.initResult() != kVekOk) return instance.initResult();
    VekResult result = kVekOk;
    // Declared after the instance, so it is destroyed first, before ~Instance checks for
    // references left on its block.
    auto writer = instance.Get<IVekWriter>(kIidVekWriter, &result);
    // A null interface with a success code still has to come out as a failure, hence the fallback
    // to kErrGeneric.
    if (!writer) return result != kVekOk ? result : kErrGeneric;
    result = SetOutputDepth(env, writer.get(), depth);
    if (result != kVekOk) return result;
    writer->ops->SetPixelSource(writer.get(), source.get());
    return write(writer.get());
}

template <class Export>
VekResult WithSource(Environment& env, const SourceImage& image, Export exportWith) {
    PixelSourceHost& source = env.Make<PixelSourceHost>(image);
    VekResult result = exportWith(source);
    // Drops the host's reference on success and failure alike; the environment still owns the
    // object, so the memory stays valid.
    source.Release();
    return result;
}

}  // namespace

VekResult SetOutputDepth(Environment& env, IVekWriter* writer, int32_t depth) {
    PropertyListHost& list = env.Make<PropertyListHost>();
    const DepthProperties properties = PropertiesOf(depth);
    list.SetInt(kPropKeyBitsPerPixel, properties.bits);
    list.SetInt(kPropKeyCompression, properties.compression);
    VekResult result = writer->ops->SetExportOptions(writer, list.get());
    // The host's reference is no longer needed once the options are set; without this the ledger
    // would report the list at teardown.
    list.Release();
    return result;
}

VekResult WriteToMemory(Environment& env, IVekWriter* writer, const MemoryFilePtr& file, int32_t startAt) {
    return WriteToHostStream(env.NewMemoryStream(file), writer, startAt);
}

VekResult WriteToHostStream(StreamHost& stream, IVekWriter* writer, int32_t startAt) {
    VekResult result = stream.Open(kStreamWrite, kStreamOpenFlag);
    // A start beyond 0 puts the image behind bytes that belong to something else in the same
    // stream.
    if (result == kVekOk) result = stream.SetPosition(startAt);
    if (result == kVekOk) {
        stream.AddRef();  // the reference WriteToStream takes over
        result = writer->ops->WriteToStream(writer, stream.get());
    }
    // Close must come before Release: the ledger records the last release of a stream that is
    // still open as misuse. Both also run when opening, positioning or writing failed.
    stream.Close();
    stream.Release();
    return result;
}

VekResult ExportToMemory(Environment& env, PixelSourceHost& source, int32_t depth, const MemoryFilePtr& file) {
    return WithWriter(env, source, depth, [&](IVekWriter* writer) { return WriteToMemory(env, writer, file); });
}

VekResult ExportToFile(Environment& env, PixelSourceHost& source, int32_t depth, const std::string& path) {
    return WithWriter(env, source, depth, [&](IVekWriter* writer) {
        // The writer gets the address of this local, which lives until WriteToFile has returned.
        const FileReference file = env.PathReference(path);
        return writer->ops->WriteToFile(writer, &file);
    });
}

VekResult ExportImage(Environment& env, const SourceImage& image, int32_t depth, const MemoryFilePtr& file) {
    return WithSource(env, image, [&](PixelSourceHost& source) { return ExportToMemory(env, source, depth, file); });
}

VekResult ExportImageToFile(Environment& env, const SourceImage& image, int32_t depth, const std::string& path) {
    return WithSource(env, image, [&](PixelSourceHost& source) { return ExportToFile(env, source, depth, path); });
}

}  // namespace refhost
