// The stored layout of a BMP the writer makes: row size, pixel data offset,
// image and file size, and where the file begins in its stream. Every number
// is derived here, once, with its checks, before anything is written.
#pragma once

#include "format/bmp_format.h"
#include "host/codec_interfaces.h"

namespace bmp {

enum : int32_t {
    kPaletteBytes = kPaletteSlots * kPaletteEntryBytes,
    kPixelOffsetPlain = kFileHeaderBytes + kInfoHeaderBytes,
    kPixelOffsetPalette = kPixelOffsetPlain + kPaletteBytes,  // with the 256-entry palette of 8-bit output
};

struct StoredLayout {
    int32_t depth;  // OutputDepth
    uint16_t bitsPerPixel;
    uint32_t compression;  // 0 none, 1 RLE8
    int32_t width;
    int32_t height;
    int32_t rowBytes;     // one stored row, padded to a multiple of 4
    int32_t pixelOffset;  // from the start of the file
    int32_t imageBytes;   // height rows; for RLE8 the provisional, uncompressed size
    int32_t fileSize;     // pixelOffset + imageBytes
    int32_t start;        // stream position of the file's first byte
};

enum class LayoutRefusal {
    kNone,
    kNegativeSize,      // a width or height below 0
    kRleDimensions,     // RLE8 needs width and height in 1..65535
    kBeyondStreamRange  // some byte of the file would lie past the 32-bit position range
};

// A depth outside kDepth8..kDepth32Alpha is written as kDepth24.
int32_t NormalisedDepth(int32_t depth);
bool IsPalettedDepth(int32_t depth);

// Fills *layout for an image of width x height at `depth` whose file starts
// at stream position `start` (0 or more), or says why it cannot be written.
LayoutRefusal ComputeStoredLayout(int32_t depth, int32_t width, int32_t height, int32_t start, StoredLayout* layout);

// Stream position of the stored row of image row `row` (0 = top) of
// uncompressed output: rows are stored bottom row first.
int32_t StoredRowPosition(const StoredLayout& layout, int32_t row);

// The most encoded bytes an RLE8 image of this layout may have before the
// end of its file would pass the position range.
int64_t MaxEncodedBytes(const StoredLayout& layout);

}  // namespace bmp
