// The stored layout of a BMP the writer makes: header form, row size, pixel
// data offset, image and file size, and where the file begins in its stream.
// Every number is derived here, once, with its checks, before anything is
// written.
#pragma once

#include "format/bmp_format.h"
#include "pixels/pixel_receptor.h"
#include "writer/output_depths.h"

namespace bmp {

enum : int32_t {
    kPaletteBytes = kPaletteSlots * kPaletteEntryBytes,
};

// The masks of 32-bit output with alpha bit fields, in stored order: red,
// green, blue, alpha.
constexpr uint32_t kAlphaBitFieldMasks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};

struct StoredLayout {
    const DepthRow* depth;
    uint32_t headerBytes;   // the information header: 40, or 124 with alpha bit fields
    uint32_t compression;   // as stored: the depth's, or bit fields
    int32_t width;
    int32_t height;
    int32_t rowBytes;     // one stored row, padded to a multiple of 4
    int32_t pixelBytes;   // the pixels of one stored row, without the padding
    int32_t pixelOffset;  // from the start of the file
    int32_t imageBytes;   // height rows; for RLE8 the provisional, uncompressed size
    int32_t fileSize;     // pixelOffset + imageBytes
    int32_t start;        // stream position of the file's first byte
};

enum class LayoutRefusal {
    kNone,
    kEmptyOrNegative,   // a width or height below 1: nothing a reader would take
    kRleDimensions,     // RLE8 needs width and height within kMaxRleDimension
    kBeyondStreamRange  // some byte of the file would lie past the 32-bit position range
};

// Fills *layout for an image of width x height written with `options` whose
// file starts at stream position `start` (0 or more), or says why it cannot
// be written.
LayoutRefusal ComputeStoredLayout(const ExportOptions& options, int32_t width, int32_t height, int32_t start,
                                  StoredLayout* layout);

// Stream position of the stored row of image row `row` (0 = top) of
// uncompressed output: rows are stored bottom row first.
int32_t StoredRowPosition(const StoredLayout& layout, int32_t row);

// The most encoded bytes an RLE8 image of this layout may have before the
// end of its file would pass the position range.
int64_t MaxEncodedBytes(const StoredLayout& layout);

}  // namespace bmp
