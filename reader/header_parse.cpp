// The pure half of header parsing: decoding and checking fixed-size blocks.
#include "reader/header_parse.h"

#include "pixels/row_kernels.h"
#include "reader/checked_size.h"

#include <algorithm>
#include <cstring>

namespace bmp {
namespace {

// pixels per metre x 0.0254 + 0.5, toward zero, in exact integer arithmetic:
// floating point gives 63 or 64 for 2500 depending on the FPU.
int32_t DotsPerInch(uint32_t pixelsPerMetre) {
    int64_t scaled = int64_t{static_cast<int32_t>(pixelsPerMetre)} * 254 + 5000;
    return static_cast<int32_t>(scaled / 10000);  // C++ division is toward zero; |result| < 2^26
}

bool IsBitCount(uint32_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

ReadStatus BitFieldDepth(uint32_t bits, const char* text) {
    if (bits == 16 || bits == 32) return ReadStatus::Ok();
    return ReadStatus::Fail(ReadFault::kUnsupported, text);
}

// Codings of whole images this reader knows of but does not decode, named
// before anything else is checked: an embedded JPEG or PNG says 0 bits per
// pixel, and its reason is the coding, not the bit count.
ReadStatus CheckKnownCoding(uint32_t compression, CompressionCodes codes) {
    const bool os2 = codes == CompressionCodes::kOs2;
    if (compression == kCompressionJpegOrRle24)
        return ReadStatus::Fail(ReadFault::kUnsupported,
                                os2 ? "RLE24 compression not supported" : "embedded JPEG not supported");
    if (compression == kCompressionBitFields && os2)
        return ReadStatus::Fail(ReadFault::kUnsupported, "Huffman 1D compression not supported");
    if (compression == kCompressionPng && !os2)
        return ReadStatus::Fail(ReadFault::kUnsupported, "embedded PNG not supported");
    return ReadStatus::Ok();
}

ReadStatus CheckCompression(uint32_t compression, uint32_t bits, CompressionCodes codes) {
    const bool os2 = codes == CompressionCodes::kOs2;
    switch (compression) {
        case kCompressionNone:
            return ReadStatus::Ok();
        case kCompressionRle8:
            if (bits == 8) return ReadStatus::Ok();
            return ReadStatus::Fail(ReadFault::kUnsupported, "RLE8 compression without 8 bits per pixel");
        case kCompressionRle4:
            if (bits == 4) return ReadStatus::Ok();
            return ReadStatus::Fail(ReadFault::kUnsupported, "RLE4 compression without 4 bits per pixel");
        case kCompressionBitFields:  // Huffman 1D in the OS/2 header: CheckKnownCoding
            return BitFieldDepth(bits, "bit fields without 16 or 32 bits per pixel");
        case kCompressionAlphaBitFields:
            if (os2) break;
            return BitFieldDepth(bits, "bit fields with alpha without 16 or 32 bits per pixel");
        default:
            break;
    }
    return ReadStatus::Fail(ReadFault::kUnsupported, "unknown compression");
}

void SetDefaultMasks(BmpHeaderInfo* info) {
    if (info->bitsPerPixel == 16) {
        info->redMask = 0x7C00;
        info->greenMask = 0x03E0;
        info->blueMask = 0x001F;
    } else if (info->bitsPerPixel == 32) {
        info->redMask = 0x00FF0000;
        info->greenMask = 0x0000FF00;
        info->blueMask = 0x000000FF;
    }
}

uint32_t LoadMask(const uint8_t* p) { return LoadLittle(p, 4); }

bool IsBitFields(uint32_t compression) {
    return compression == kCompressionBitFields || compression == kCompressionAlphaBitFields;
}

// Masks in the order they are stored, from kMasksOffset of the header on:
// red, green, blue, alpha.
constexpr uint32_t kAlphaMaskIndex = 3;
uint32_t& Mask(BmpHeaderInfo* info, uint32_t index) {
    uint32_t* masks[] = {&info->redMask, &info->greenMask, &info->blueMask, &info->alphaMask};
    return *masks[index];
}

// The masks a compression stores: three for bit fields, four with alpha.
uint32_t MasksStored(uint32_t compression) {
    return compression == kCompressionBitFields ? 3 : compression == kCompressionAlphaBitFields ? 4 : 0;
}

// Whether the file gives an alpha mask: held in the header (with any
// compression), or after it with the alpha bit fields.
bool AlphaMaskGiven(const HeaderLayout& layout, uint32_t compression) {
    return layout.masksHeld > kAlphaMaskIndex || compression == kCompressionAlphaBitFields;
}

constexpr uint32_t kTopByte = 0xFF000000u;

// The file's palette entries (blue, green, red, and in 4-byte entries a byte
// never read) as the receptor takes them: flags 0, each component times 257.
void DecodePalette(const uint8_t* block, const ColorTablePlan& table, PaletteEntry16* palette) {
    uint8_t* out = reinterpret_cast<uint8_t*>(palette);
    if (table.entryBytes == 4) {
        FastKernels().paletteEntries(out, block, table.entries);
        return;
    }
    // 3-byte entries one at a time: the plain kernel reads an entry's first three bytes only.
    const auto plainEntries = KernelsFor(CpuLevel::kPlain).paletteEntries;
    for (uint32_t i = 0; i < table.entries; ++i)
        plainEntries(out + size_t{8} * i, block + size_t{table.entryBytes} * i, 1);
}

}  // namespace

ReadStatus DecodeFileHeader(const uint8_t* block, uint32_t* pixelOffset) {
    if (block[0] != 'B' || block[1] != 'M') return ReadStatus::Fail(ReadFault::kMalformed, "no BMP signature");
    *pixelOffset = LoadField(block, kFileHeaderFields[kFilePixelOffset]);
    return ReadStatus::Ok();
}

ReadStatus DecodeInfoHeader(const uint8_t* block, const HeaderLayout& layout, BmpHeaderInfo* info,
                            ColorTablePlan* table) {
    info->headerSize = layout.size;
    std::memcpy(info->infoHeader, block, std::min<uint32_t>(layout.size, kInfoHeaderBytes));

    uint32_t width = LoadField(block, layout.width);
    uint32_t height = LoadField(block, layout.height);
    info->rowOrder = kRowsBottomUp;
    if (layout.signedDimensions) {
        if (static_cast<int32_t>(width) < 0) return ReadStatus::Fail(ReadFault::kMalformed, "negative width");
        if (height == 0x80000000u) return ReadStatus::Fail(ReadFault::kMalformed, "height of -2^31");
        if (static_cast<int32_t>(height) <= 0) {
            info->rowOrder = kRowsTopDown;
            height = 0u - height;
        }
    }
    if (width > kMaxReadDimension || height > kMaxReadDimension)
        return ReadStatus::Fail(ReadFault::kTooLarge, "width or height above 2^24");
    // Rows without a single pixel: no reader shows such a file, and it would
    // cost a host millions of calls for an image of no bytes at all.
    if (width == 0 && height != 0) return ReadStatus::Fail(ReadFault::kMalformed, "rows of width 0");
    info->width = static_cast<int32_t>(width);
    info->height = static_cast<int32_t>(height);

    info->compression = LoadField(block, layout.compression);
    ReadStatus status = CheckKnownCoding(info->compression, layout.codes);
    if (!status.ok()) return status;
    uint32_t bits = LoadField(block, layout.bitCount);
    if (!IsBitCount(bits)) return ReadStatus::Fail(ReadFault::kUnsupported, "bits per pixel not 1, 2, 4, 8, 16, 24 or 32");
    info->bitsPerPixel = static_cast<uint16_t>(bits);
    status = CheckCompression(info->compression, bits, layout.codes);
    if (!status.ok()) return status;
    if (!FitsWithin(RowBytes(width, bits), kMaxRowBytes, &info->storedRowBytes))
        return ReadStatus::Fail(ReadFault::kTooLarge, "stored row too large");

    info->xDpi = DotsPerInch(LoadField(block, layout.xPixelsPerMetre));
    info->yDpi = DotsPerInch(LoadField(block, layout.yPixelsPerMetre));

    // The colour table: `stored` entries in the file, of which at most 2^bits
    // are a palette; at 16, 24 and 32 bits all of them are skipped.
    uint32_t colorsUsed = LoadField(block, layout.colorsUsed);
    uint32_t stored = colorsUsed;
    uint32_t entries = 0;
    info->importantCount = 0;
    if (bits <= 8) {
        uint32_t slots = 1u << bits;
        if (stored == 0) stored = slots;
        entries = std::min(stored, slots);
        uint32_t important = LoadField(block, layout.colorsImportant);
        if (important == 0) important = slots;
        info->importantCount = static_cast<int32_t>(std::min(important, slots));
    }
    table->entryBytes = layout.paletteEntryBytes;

    // Masks: the defaults, then those the header holds. A held alpha mask
    // counts with any compression (0 says the pixels have no alpha); held
    // colour masks only with bit fields.
    SetDefaultMasks(info);
    info->alphaMask = bits == 32 ? kTopByte : 0;  // without an alpha mask: the top byte, see DecodeColorTable
    const uint32_t masksStored = MasksStored(info->compression);
    for (uint32_t i = 0; i < layout.masksHeld; ++i)
        if (i < masksStored || i == kAlphaMaskIndex) Mask(info, i) = LoadMask(block + kMasksOffset + 4 * i);
    if (masksStored != 0) {
        // The masks the header does not hold follow it, where a palette would.
        entries = masksStored > layout.masksHeld ? masksStored - layout.masksHeld : 0;
        stored = entries;
        table->entryBytes = 4;
        table->masks = true;
    }
    table->entries = entries;
    table->skipBytes = (uint64_t{stored} - entries) * table->entryBytes;
    info->entryCount = 0;
    return ReadStatus::Ok();
}

void FitPaletteToOffset(const BmpHeaderInfo& info, const HeaderLayout& layout, ColorTablePlan* table) {
    if (info.bitsPerPixel > 8 || IsBitFields(info.compression)) return;
    uint64_t tableStart = uint64_t{kFileHeaderBytes} + layout.size;
    uint64_t tableEnd = tableStart + uint64_t{table->entries} * table->entryBytes;
    // An offset right at the end of the header is a writer's that forgot the
    // palette, no hint of its size.
    if (info.pixelOffset <= tableStart || info.pixelOffset >= tableEnd) return;
    const uint32_t fit = static_cast<uint32_t>((info.pixelOffset - tableStart) / table->entryBytes);
    // The entries not read still count as stored: the declared table ends
    // where it did.
    table->skipBytes += uint64_t{table->entries - fit} * table->entryBytes;
    table->entries = fit;
}

void DecodeColorTable(const uint8_t* block, const ColorTablePlan& table, const HeaderLayout& layout,
                      BmpHeaderInfo* info) {
    if (IsBitFields(info->compression)) {
        for (uint32_t i = 0; i < table.entries; ++i) Mask(info, layout.masksHeld + i) = LoadMask(block + 4 * i);
    } else {
        DecodePalette(block, table, info->palette);
        info->entryCount = static_cast<int32_t>(table.entries);
        // Without a colours-important field every filled entry is in use.
        if (layout.colorsImportant.bytes == 0) info->importantCount = info->entryCount;
    }
    // Alpha comes only from bits a pixel has: a mask that selects none of
    // them is no alpha at all.
    if (info->bitsPerPixel == 16) info->alphaMask &= 0xFFFFu;
    else if (info->bitsPerPixel != 32) info->alphaMask = 0;
    // Without an alpha mask of its own, a 32-bit pixel's alpha is its top
    // byte only while no colour mask uses a bit of that byte; otherwise the
    // pixel has no alpha. (The bits the colours leave over are no alpha: a
    // 10-10-10 pixel would come out nearly transparent.)
    if (info->bitsPerPixel == 32 && !AlphaMaskGiven(layout, info->compression) &&
        ((info->redMask | info->greenMask | info->blueMask) & kTopByte) != 0)
        info->alphaMask = 0;
}

}  // namespace bmp
