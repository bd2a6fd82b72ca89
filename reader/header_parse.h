// BMP headers as pure functions over byte blocks, and the parse that reads
// those blocks from a source (a host stream, or bytes in memory) and decides
// where the rows start. Nothing here allocates.
#pragma once

#include "reader/bmp_header.h"
#include "reader/read_status.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace bmp {

// One information header layout: where each field sits and how wide it is.
// New layouts are new rows.
// What the compression codes above 2 mean: bit fields and embedded images
// in the Windows headers, Huffman and RLE24 coding in the two-dimensional
// OS/2 header.
enum class CompressionCodes : uint8_t { kWindows, kOs2 };
struct HeaderLayout {
    uint32_t size;          // bytes of the header, its size field included
    bool signedDimensions;  // 32-bit signed width and height; a height <= 0 means top-down rows
    HeaderField width, height, bitCount, compression, xPixelsPerMetre, yPixelsPerMetre, colorsUsed,
        colorsImportant;
    uint8_t paletteEntryBytes;  // 3 (blue, green, red) or 4 (blue, green, red, unused)
    CompressionCodes codes;
    // Bit-field masks (red, green, blue, alpha) stand from offset 40 on:
    // the header holds the first masksHeld of them, the rest follow it.
    uint8_t masksHeld;
};

// The layout of a header size, or nothing for a size this reader does not
// take. A header shortened from a longer layout keeps the fields that fit.
std::optional<HeaderLayout> FindHeaderLayout(uint32_t headerSize);

// The 14-byte file header: signature and pixel-data offset.
ReadStatus DecodeFileHeader(const uint8_t* block, uint32_t* pixelOffset);

// What follows the information header before the rows.
struct ColorTablePlan {
    uint32_t entries = 0;     // palette entries, or the masks the header does not hold, to read
    uint32_t entryBytes = 0;  // bytes of one
    uint64_t skipBytes = 0;   // colour table entries stored beyond those read
    bool masks = false;       // the entries are bit-field masks, not palette entries
};

// The whole information header (layout->size bytes, size field included):
// fields, validation, row size, and the colour table to read after it.
ReadStatus DecodeInfoHeader(const uint8_t* block, const HeaderLayout& layout, BmpHeaderInfo* info,
                            ColorTablePlan* table);

// A palette declared longer than the pixel-data offset allows: only the
// entries that fit before the offset are read (the slots after them stay
// black), when the offset lies past the end of the header.
void FitPaletteToOffset(const BmpHeaderInfo& info, const HeaderLayout& layout, ColorTablePlan* table);

// The block read after the header: palette entries into info->palette, or
// the bit-field masks the header does not hold. The masks are final after it.
void DecodeColorTable(const uint8_t* block, const ColorTablePlan& table, const HeaderLayout& layout,
                      BmpHeaderInfo* info);

// Where the parse reads from: exact reads, and moves to positions counted
// from the start of the file.
class HeaderSource {
public:
    virtual ~HeaderSource() = default;
    // Exactly `count` bytes at the current position.
    virtual ReadStatus Read(uint8_t* dst, uint32_t count) = 0;
    // Moves to `position` and says whether a byte is there.
    virtual ReadStatus ProbeAt(uint32_t position, bool* present) = 0;
    // Moves to `position`.
    virtual ReadStatus MoveTo(uint32_t position) = 0;
    // The current position, from the start of the file.
    virtual uint32_t position() const = 0;
};

// Reads and checks every header and the colour table from the first byte of
// the file and leaves the source at the first stored row.
ReadStatus ParseHeaders(HeaderSource& source, BmpHeaderInfo* info);

}  // namespace bmp
