#include "writer/bmp_headers.h"
#include "writer/image_output.h"
#include "writer/stream_io.h"

#include <memory>

namespace bmp {

VekResult EndImage(CodecInstance& codec) {
    if (codec.imageState != kImageRows) return kErrGeneric;
    codec.imageState = kImageBroken;
    const bool complete = (codec.rowOrder == kRowsBottomUp) ? codec.nextRow == -1 : codec.nextRow == codec.height;
    if (!complete) return kErrGeneric;

    const StoredLayout layout = LayoutOf(codec);
    HostStream* stream = codec.stream;
    int64_t end = int64_t{layout.start} + layout.fileSize;
    if (layout.depth == kDepth8RLE) {
        std::unique_ptr<RleCodec> encoder(codec.rleCodec);
        codec.rleCodec = nullptr;
        if (!encoder) return kErrGeneric;
        uint32_t encoded = 0;
        encoder->GetEncodedSize(&encoded);
        encoder.reset();  // writes out what it still holds and drops its stream reference
        VekResult result = PatchValueAt(stream, codec.fileSizePos, encoded + static_cast<uint32_t>(layout.pixelOffset));
        if (result == kVekOk) result = PatchValueAt(stream, codec.imageSizePos, encoded);
        if (result != kVekOk) return result;
        end = int64_t{layout.start} + layout.pixelOffset + encoded;
    }
    // A file embedded in a larger stream is followed by whatever the host
    // writes next, so the stream is left at the file's end.
    VekResult result = stream->ops->SetPosition(stream, static_cast<int32_t>(end));
    if (result == kVekOk) codec.imageState = kImageDone;
    return result;
}

}  // namespace bmp
