// The information header layouts this reader takes, as data: one row per
// header size (or range of sizes), with the offset and width of each field.
#include "reader/header_parse.h"

namespace bmp {
namespace {

// The fields of the 40-byte header, which every later header begins with.
constexpr HeaderLayout WithInfoFields(uint32_t size, CompressionCodes codes, uint8_t masksHeld) {
    const HeaderField* f = kInfoHeaderFields;
    return {size,
            true,
            f[kInfoWidth],
            f[kInfoHeight],
            f[kInfoBitCount],
            f[kInfoCompression],
            f[kInfoXPixelsPerMetre],
            f[kInfoYPixelsPerMetre],
            f[kInfoColoursUsed],
            f[kInfoColoursImportant],
            4,
            codes,
            masksHeld};
}

struct LayoutRow {
    uint32_t minSize, maxSize;
    HeaderLayout layout;
};

// The first row whose sizes take a header size gives its layout.
constexpr LayoutRow kLayouts[] = {
    // The 12-byte core header: 16-bit unsigned dimensions, no compression,
    // resolution or colour counts, 3-byte palette entries.
    {12, 12, {12, false, {4, 2}, {6, 2}, {10, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, 3, CompressionCodes::kWindows, 0}},
    // The 40-byte information header; bit-field masks follow it.
    {40, 40, WithInfoFields(40, CompressionCodes::kWindows, 0)},
    // 52 bytes: the red, green and blue masks after the 40-byte fields.
    {52, 52, WithInfoFields(52, CompressionCodes::kWindows, 3)},
    // 56 bytes: the alpha mask after them.
    {56, 56, WithInfoFields(56, CompressionCodes::kWindows, 4)},
    // 108 bytes: then the colour space, its end points and gamma, read past.
    {108, 108, WithInfoFields(108, CompressionCodes::kWindows, 4)},
    // 124 bytes: then the rendering intent and where a colour profile lies.
    // The profile is not read: the rows are found by the pixel-data offset
    // as for any header, and a profile stored before them is passed over.
    {124, 124, WithInfoFields(124, CompressionCodes::kWindows, 4)},
    // The 64-byte two-dimensional OS/2 header and its forms shortened to
    // any size from 16 bytes, the sizes of the rows above excepted. Past the
    // 40-byte fields it holds units, recording order, rendering and colour
    // encoding, read past.
    {16, 64, WithInfoFields(64, CompressionCodes::kOs2, 0)},
};

}  // namespace

std::optional<HeaderLayout> FindHeaderLayout(uint32_t headerSize) {
    for (const LayoutRow& row : kLayouts) {
        if (headerSize < row.minSize || headerSize > row.maxSize) continue;
        HeaderLayout layout = row.layout;
        layout.size = headerSize;
        // A shortened header lacks every field that does not fit whole.
        for (HeaderField HeaderLayout::*field :
             {&HeaderLayout::width, &HeaderLayout::height, &HeaderLayout::bitCount, &HeaderLayout::compression,
              &HeaderLayout::xPixelsPerMetre, &HeaderLayout::yPixelsPerMetre, &HeaderLayout::colorsUsed,
              &HeaderLayout::colorsImportant}) {
            HeaderField& f = layout.*field;
            if (uint32_t{f.offset} + f.bytes > headerSize) f = {0, 0};
        }
        return layout;
    }
    return std::nullopt;
}

}  // namespace bmp
