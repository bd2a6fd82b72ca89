/*
 * Works out the stored sizes in 64 bits, checks them against the stream's position range, and only
 * then narrows them into a StoredLayout. A refusal leaves *layout untouched. The functions after
 * ComputeStoredLayout check nothing and rely on a layout it accepted.
 */
#include "writer/stored_layout.h"

namespace bmp {

LayoutRefusal ComputeStoredLayout(const ExportOptions& options, int32_t width, int32_t height, int32_t start,
                                  StoredLayout* layout) {
    const DepthRow& depth = DepthFacts(options.depth);
    if (width < 1 || height < 1 || start < 0) return LayoutRefusal::kEmptyOrNegative;
    if (depth.compression == kCompressionRle8 && (width > kMaxRleDimension || height > kMaxRleDimension))
        return LayoutRefusal::kRleDimensions;

    const bool bitFields = depth.alphaOption && options.alphaBitFields;
    const uint32_t headerBytes = bitFields ? kLargestHeaderBytes : kInfoHeaderBytes;
    const int64_t pixelBytes = int64_t{width} * (depth.bitsPerPixel / 8);  // below 2^34: no overflow
    const int64_t rowBytes = pixelBytes + RowPadding(static_cast<uint64_t>(pixelBytes));
    const int64_t pixelOffset = int64_t{kFileHeaderBytes} + headerBytes + (depth.palette ? kPaletteBytes : 0);
    // Room for the rows once the file's start and its headers are placed;
    // divide before multiplying so that height x rowBytes cannot overflow.
    const int64_t room = kMaxStreamPosition - start - pixelOffset;
    // rowBytes is above zero here because width is at least 1. The quotient rounds down to whole
    // rows: with room 100 and rowBytes 12 it is 8, so height 8 passes and 9 is refused.
    if (room < 0 || rowBytes > room || height > room / rowBytes) return LayoutRefusal::kBeyondStreamRange;

    StoredLayout result{};
    result.depth = &depth;
    result.headerBytes = headerBytes;
    result.compression = bitFields ? kCompressionBitFields : depth.compression;
    result.width = width;
    result.height = height;
    result.rowBytes = static_cast<int32_t>(rowBytes);
    result.pixelBytes = static_cast<int32_t>(pixelBytes);
    result.pixelOffset = static_cast<int32_t>(pixelOffset);
    result.imageBytes = static_cast<int32_t>(rowBytes * height);
    result.fileSize = static_cast<int32_t>(pixelOffset + rowBytes * height);
    result.start = start;
    *layout = result;
    return LayoutRefusal::kNone;
}

// At 24 bits and width 3, a row's 9 pixel bytes are padded to 12; with height 2, row 1 starts the
// pixel data and row 0 follows 12 bytes later.
int32_t StoredRowPosition(const StoredLayout& layout, int32_t row) {
    // Within the checked range: start + fileSize fits, and this is below it.
    return layout.start + layout.pixelOffset + (layout.height - 1 - row) * layout.rowBytes;
}

int64_t MaxEncodedBytes(const StoredLayout& layout) { return kMaxStreamPosition - layout.start - layout.pixelOffset; }

}  // namespace bmp
