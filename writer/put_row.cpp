#include "rle/rle_encoder.h"
#include "writer/image_output.h"
#include "writer/row_buffer.h"
#include "writer/row_conversion.h"
#include "writer/stream_io.h"

#include <cstring>
#include <memory>
#include <new>

namespace bmp {

VekResult PutImageRow(CodecInstance& codec, int32_t rowIndex, const uint8_t* pixels) {
    if (codec.imageState != kImageRows) return kErrGeneric;
    // Only the expected row; a wrong one changes nothing.
    if (rowIndex != codec.nextRow || rowIndex < 0 || rowIndex >= codec.height || pixels == nullptr) return kErrGeneric;
    codec.nextRow += (codec.rowOrder == kRowsBottomUp) ? -1 : 1;
    // The row is not expected again: if it cannot be stored the image is lost.
    codec.imageState = kImageBroken;

    const StoredLayout layout = LayoutOf(codec);
    const uint32_t rowBytes = static_cast<uint32_t>(layout.rowBytes);
    const uint32_t pixelBytes = static_cast<uint32_t>(codec.width) * (layout.bitsPerPixel / 8u);
    // The write's buffer; one of the row's own when rows come from a thread
    // the write is not running on.
    const size_t bufferBytes = rowBytes == 0 ? 1 : rowBytes;
    std::unique_ptr<uint8_t[]> own;
    uint8_t* row = WriteRowBuffer::For(codec, bufferBytes);
    if (row == nullptr) {
        own.reset(new (std::nothrow) uint8_t[bufferBytes]);
        if (!own) return kErrOutOfMemory;
        row = own.get();
    }
    ConvertRow(ChooseConversion(codec.inputKind, codec.inputBits, layout.depth), codec.inputBits, row, pixels,
               static_cast<uint32_t>(codec.width), rowIndex);
    std::memset(row + pixelBytes, 0, rowBytes - pixelBytes);  // padding is zero

    VekResult result;
    if (layout.depth == kDepth8RLE) {
        if (codec.rleCodec == nullptr) return kErrGeneric;
        // Refuse a line that could carry the file past the position range.
        uint32_t encoded = 0;
        codec.rleCodec->GetEncodedSize(&encoded);
        if (int64_t{encoded} + MaxEncodedLineBytes(codec.width) > MaxEncodedBytes(layout)) return kErrGeneric;
        result = codec.rleCodec->EncodeRow(row, rowBytes);
    } else {
        result = WriteExactlyAt(codec.stream, StoredRowPosition(layout, rowIndex), row, rowBytes);
    }
    if (result == kVekOk) codec.imageState = kImageRows;
    return result;
}

}  // namespace bmp
