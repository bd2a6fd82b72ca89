/*
 * Keeps the facts of each output depth in one constant table and answers lookups both ways: depth
 * to row by index, property pair to depth by search. Compile-time checks tie row order to the
 * depth values, which is what lets DepthFacts index directly. A depth out of range, or a bit count
 * no row has, falls back to 24-bit.
 */
#include "writer/output_depths.h"

#include "format/bmp_format.h"
#include "resources/options_dialog_ids.h"

namespace bmp {
namespace {

constexpr int32_t kNoKind = -1;

constexpr DepthRow kDepths[] = {
    // depth         bits compression      palette wanted         bottomUp alpha  props   radio
    {kDepth8,        8,  kCompressionNone, true,   kPixelIndexed, false,   false, 8, 0,  BMP_ID_DEPTH_8},
    {kDepth8RLE,     8,  kCompressionRle8, true,   kPixelIndexed, true,    false, 8, 1,  BMP_ID_DEPTH_8RLE},
    {kDepth16,       16, kCompressionNone, false,  kNoKind,       false,   false, 16, 0, BMP_ID_DEPTH_16},
    {kDepth24,       24, kCompressionNone, false,  kNoKind,       false,   false, 24, 0, BMP_ID_DEPTH_24},
    {kDepth32Alpha,  32, kCompressionNone, false,  kPixelRGBA,    false,   true,  32, 0, BMP_ID_DEPTH_32ALPHA},
};

constexpr bool RowsInDepthOrder() {
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof kDepths / sizeof kDepths[0]); ++i)
        if (kDepths[i].depth != i) return false;
    return true;
}
static_assert(RowsInDepthOrder(), "row k of the table is OutputDepth k");
// Together with the order check, this keeps the index in DepthFacts inside the table.
static_assert(sizeof kDepths / sizeof kDepths[0] == kDepth32Alpha + 1, "one row per OutputDepth");

}  // namespace

const DepthRow& DepthFacts(int32_t depth) {
    return (depth >= kDepth8 && depth <= kDepth32Alpha) ? kDepths[depth] : kDepths[kDepth24];
}

const DepthRow* DepthRowsBegin() { return kDepths; }
const DepthRow* DepthRowsEnd() { return kDepths + sizeof kDepths / sizeof kDepths[0]; }

int32_t DepthFromProperties(int32_t bitsPerPixel, int32_t compression) {
    const DepthRow* only = nullptr;
    const DepthRow* compressed = nullptr;
    int32_t withBits = 0;
    for (const DepthRow& row : kDepths) {
        if (row.propertyBits != bitsPerPixel) continue;
        if (row.propertyCompression == compression) return row.depth;
        ++withBits;
        only = &row;
        if (row.propertyCompression != 0) compressed = &row;
    }
    // Reached when no row matched both numbers. 8 bits with compression 5 passes two rows and
    // returns the compressed one, kDepth8RLE; 16 bits with compression 3 passes one and returns
    // kDepth16; 12 bits passes none and gets kDepth24.
    if (withBits >= 1) return (compressed != nullptr ? compressed : only)->depth;
    return kDepth24;
}

}  // namespace bmp
