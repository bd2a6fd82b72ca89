/*
 * Starts a BMP image on the host's stream: it checks the request, writes the headers and palette,
 * and sets up the codec's state for the rows. Everything that can be refused from the request is
 * checked before the first byte; after that the state is broken until the last step sets it to
 * kImageRows.
 */
#include "writer/bmp_headers.h"
#include "writer/dither332.h"
#include "writer/image_output.h"
#include "writer/row_conversion.h"
#include "writer/stream_io.h"

#include <memory>
#include <new>

namespace bmp {

StoredLayout LayoutOf(const CodecInstance& codec) {
    // The image's start in the stream is not stored; it is recovered from fileSizePos, which
    // BeginImage set to start + kFileSizeFieldOffset.
    StoredLayout layout{};
    // Cannot be refused: BeginImage accepted these very values.
    static_cast<void>(ComputeStoredLayout(codec.imageDepth, codec.width, codec.height,
                                          codec.fileSizePos - kFileSizeFieldOffset, &layout));
    return layout;
}

VekResult BeginImage(CodecInstance& codec, const PixelImageInfo* info) {
    if (info == nullptr || codec.stream == nullptr) return kErrGeneric;
    if (codec.imageState != kImageIdle && codec.imageState != kImageDone) return kErrGeneric;

    const int32_t depth = NormalisedDepth(codec.outputDepth);
    const RowConversion conversion = ChooseConversion(info->format.pixelKind, info->format.componentBits, depth);
    if (conversion == RowConversion::kRefused) return kErrGeneric;
    // The encoder takes rows in arrival order, which must be the stored one.
    if (depth == kDepth8RLE && codec.rowOrder != kRowsBottomUp) return kErrGeneric;

    HostStream* stream = codec.stream;
    int32_t start = 0;
    VekResult result = stream->ops->GetPosition(stream, &start);
    if (result != kVekOk) return result;
    StoredLayout layout{};
    if (ComputeStoredLayout(depth, info->width, info->height, start, &layout) != LayoutRefusal::kNone)
        return kErrGeneric;
    const BmpHeaders headers = BuildHeaders(layout, *info);

    // From the first byte written on, a failure ends the image.
    codec.imageState = kImageBroken;
    // An encoder left from the previous image goes only now, after the checks, so a refused call
    // changes nothing in the codec.
    delete codec.rleCodec;
    codec.rleCodec = nullptr;
    result = WriteExactly(stream, headers.file.data(), kFileHeaderBytes);
    if (result == kVekOk) result = WriteExactly(stream, headers.info.data(), kInfoHeaderBytes);
    if (result == kVekOk && IsPalettedDepth(depth))
        result = WriteExactly(stream, headers.palette.data(), kPaletteBytes);
    if (result != kVekOk) return result;

    // Held here until all has succeeded, so an early return frees it and codec.rleCodec stays
    // null.
    std::unique_ptr<RleCodec> encoder;
    if (depth == kDepth8RLE) {
        encoder.reset(new (std::nothrow) RleCodec(stream, headers.info.data()));
        if (!encoder) return kErrOutOfMemory;
        result = encoder->BeginEncode();
        if (result != kVekOk) return result;
    }

    codec.imageDepth = static_cast<uint8_t>(depth);
    codec.inputKind = info->format.pixelKind;
    codec.inputBits = static_cast<uint8_t>(info->format.componentBits);
    codec.width = layout.width;
    codec.height = layout.height;
    codec.rowBytes = layout.rowBytes;
    // Bottom-up rows count down: with a height of 10 the first is row 9.
    codec.nextRow = (codec.rowOrder == kRowsBottomUp) ? layout.height - 1 : 0;
    // Relative to `start`, as the image need not begin at position 0 of the stream.
    codec.fileSizePos = start + kFileSizeFieldOffset;
    codec.imageSizePos = start + kImageSizeFieldOffset;
    codec.rleCodec = encoder.release();
    // Dither state belongs to the thread, so what an earlier image left there must not carry into
    // this one.
    if (conversion == RowConversion::kRgbDither332) RestartThreadDither();
    codec.imageState = kImageRows;
    return kVekOk;
}

}  // namespace bmp
