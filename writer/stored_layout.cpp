#include "writer/stored_layout.h"


namespace bmp {
namespace {

int64_t BytesPerPixel(int32_t depth) {
    switch (depth) {
        case kDepth16:
            return 2;
        case kDepth24:
            return 3;
        case kDepth32Alpha:
            return 4;
        default:
            return 1;
    }
}

}  // namespace

int32_t NormalisedDepth(int32_t depth) { return (depth >= kDepth8 && depth <= kDepth32Alpha) ? depth : kDepth24; }

bool IsPalettedDepth(int32_t depth) { return depth == kDepth8 || depth == kDepth8RLE; }

LayoutRefusal ComputeStoredLayout(int32_t depth, int32_t width, int32_t height, int32_t start, StoredLayout* layout) {
    depth = NormalisedDepth(depth);
    if (width < 0 || height < 0 || start < 0) return LayoutRefusal::kNegativeSize;
    if (depth == kDepth8RLE && (width < 1 || width > kMaxRleDimension || height < 1 || height > kMaxRleDimension))
        return LayoutRefusal::kRleDimensions;

    const int64_t pixelBytes = int64_t{width} * BytesPerPixel(depth);  // below 2^34: no overflow
    const int64_t rowBytes = pixelBytes + RowPadding(static_cast<uint64_t>(pixelBytes));
    const int64_t pixelOffset = IsPalettedDepth(depth) ? kPixelOffsetPalette : kPixelOffsetPlain;
    // Room for the rows once the file's start and its headers are placed;
    // divide before multiplying so that height x rowBytes cannot overflow.
    const int64_t room = kMaxStreamPosition - start - pixelOffset;
    if (room < 0 || rowBytes > room) return LayoutRefusal::kBeyondStreamRange;
    if (rowBytes != 0 && height > room / rowBytes) return LayoutRefusal::kBeyondStreamRange;

    StoredLayout result{};
    result.depth = depth;
    result.bitsPerPixel = static_cast<uint16_t>(BytesPerPixel(depth) * 8);
    result.compression = (depth == kDepth8RLE) ? 1u : 0u;
    result.width = width;
    result.height = height;
    result.rowBytes = static_cast<int32_t>(rowBytes);
    result.pixelOffset = static_cast<int32_t>(pixelOffset);
    result.imageBytes = static_cast<int32_t>(rowBytes * height);
    result.fileSize = static_cast<int32_t>(pixelOffset + rowBytes * height);
    result.start = start;
    *layout = result;
    return LayoutRefusal::kNone;
}

int32_t StoredRowPosition(const StoredLayout& layout, int32_t row) {
    // Within the checked range: start + fileSize fits, and this is below it.
    return layout.start + layout.pixelOffset + (layout.height - 1 - row) * layout.rowBytes;
}

int64_t MaxEncodedBytes(const StoredLayout& layout) { return kMaxStreamPosition - layout.start - layout.pixelOffset; }

}  // namespace bmp
