/*
 * Fills the file header, the info header and the palette of a BMP in memory from a computed layout
 * and the image's description. BuildHeaders writes the fields through tables of their positions,
 * adds masks and colour space for the bit-field layout, and fills the palette for paletted depths;
 * it writes to no stream and reports no errors, so the layout must be valid already.
 */
#include "writer/bmp_headers.h"

#include "writer/dither/palette332.h"

#include <limits>

namespace bmp {
namespace {

constexpr int32_t kDefaultPixelsPerMetre = 2834;  // 72 dots per inch
constexpr double kInchesPerMetre = 39.3696;       // 72 dpi gives 2834

template <size_t N>
void EncodeFields(const HeaderField (&fields)[N], const std::array<uint32_t, N>& values, uint8_t* out) {
    // Values are matched to fields by position alone, so a list must follow the order of its field
    // table.
    for (size_t i = 0; i < N; ++i) StoreField(out, fields[i], values[i]);
}

int32_t PerMetre(int32_t dpi) {
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    const double value = dpi * kInchesPerMetre;
    // Converting a double beyond the int32_t range is undefined, so it is capped first; 60 million
    // dpi would exceed it. An ordinary 96 gives 3779.48, stored as 3779.
    if (value >= static_cast<double>(kLargest)) return kLargest;
    return static_cast<int32_t>(value);  // positive here: truncation toward zero
}

void FillPalette(const PixelFormatInfo& format, uint8_t* out) {
    if (UsesImagePalette(format)) {
        // Entries past importantCount stay zero.
        for (int32_t i = 0; i < format.importantCount; ++i) {
            const PaletteEntry16& entry = format.palette[i];
            // The 16-bit components keep their upper byte: 0xABCD becomes 0xAB. Entries are stored
            // blue, green, red, with the fourth byte left zero.
            out[4 * i + 0] = static_cast<uint8_t>(entry.blue >> 8);
            out[4 * i + 1] = static_cast<uint8_t>(entry.green >> 8);
            out[4 * i + 2] = static_cast<uint8_t>(entry.red >> 8);
        }
        return;
    }
    // Without a usable palette of its own, the image gets the fixed 3-3-2 one.
    for (uint32_t i = 0; i < uint32_t{kPaletteSlots}; ++i) {
        out[4 * i + 0] = Blue332(i);
        out[4 * i + 1] = Green332(i);
        out[4 * i + 2] = Red332(i);
    }
}

}  // namespace

PixelsPerMetre ResolutionFromDpi(int32_t xDpi, int32_t yDpi) {
    // One missing value resets both, so a default is not paired with a real resolution.
    if (xDpi < 1 || yDpi < 1) return {kDefaultPixelsPerMetre, kDefaultPixelsPerMetre};
    return {PerMetre(xDpi), PerMetre(yDpi)};
}

bool UsesImagePalette(const PixelFormatInfo& format) {
    return format.pixelKind == kPixelIndexed && format.importantCount >= 1 &&
           format.importantCount <= static_cast<int32_t>(kPaletteSlots);
}

BmpHeaders BuildHeaders(const StoredLayout& layout, const PixelImageInfo& info) {
    BmpHeaders headers{};  // reserved fields, padding and unused entries are zero
    EncodeFields(kFileHeaderFields, {0u, static_cast<uint32_t>(layout.fileSize), 0u, 0u, static_cast<uint32_t>(layout.pixelOffset)},
                 headers.file.data());

    const bool paletted = layout.depth->palette;
    const PixelsPerMetre resolution = ResolutionFromDpi(info.xDpi, info.yDpi);
    // The full slot count is given even when fewer entries matter, and 0 with the fixed palette.
    const uint32_t coloursUsed = (paletted && UsesImagePalette(info.format)) ? uint32_t{kPaletteSlots} : 0u;
    EncodeFields(kInfoHeaderFields,
                 {layout.headerBytes, static_cast<uint32_t>(layout.width), static_cast<uint32_t>(layout.height), 1u,
                  layout.depth->bitsPerPixel, layout.compression, static_cast<uint32_t>(layout.imageBytes),
                  static_cast<uint32_t>(resolution.x), static_cast<uint32_t>(resolution.y), coloursUsed, 0u},
                 headers.info.data());
    if (layout.compression == kCompressionBitFields) {
        for (uint32_t i = 0; i < 4; ++i) StoreLittle(headers.info.data() + kMasksOffset + 4 * i, kAlphaBitFieldMasks[i], 4);
        StoreField(headers.info.data(), kColourSpaceField, kColourSpaceSrgb);
        StoreField(headers.info.data(), kRenderingIntentField, kIntentPerceptual);
    }

    if (paletted) FillPalette(info.format, headers.palette.data());
    return headers;
}

}  // namespace bmp
