#include "rle/rle_encoder.h"
#include "writer/image_output.h"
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
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes == 0 ? 1 : rowBytes]);
    if (!row) return kErrOutOfMemory;
    ConvertRow(ChooseConversion(codec.inputKind, codec.inputBits, layout.depth), codec.inputBits, row.get(), pixels,
               static_cast<uint32_t>(codec.width), rowIndex);
    std::memset(row.get() + pixelBytes, 0, rowBytes - pixelBytes);  // padding is zero

    VekResult result;
    if (layout.depth == kDepth8RLE) {
        if (codec.rleCodec == nullptr) return kErrGeneric;
        // Refuse a line that could carry the file past the position range.
        uint32_t encoded = 0;
        codec.rleCodec->GetEncodedSize(&encoded);
        if (int64_t{encoded} + MaxEncodedLineBytes(codec.width) > MaxEncodedBytes(layout)) return kErrGeneric;
        result = codec.rleCodec->EncodeRow(row.get(), rowBytes);
    } else {
        result = WriteExactlyAt(codec.stream, StoredRowPosition(layout, rowIndex), row.get(), rowBytes);
    }
    if (result == kVekOk) codec.imageState = kImageRows;
    return result;
}

}  // namespace bmp
