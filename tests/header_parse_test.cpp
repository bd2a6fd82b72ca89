// Header parsing as pure functions over bytes: fields, palettes, masks,
// where the rows start, and each refusal with its reason.
#include "reader/inspect/headers_in_memory.h"
#include "tests/support/bmp_builder.h"

#include <doctest/doctest.h>

#include <cstring>
#include <string>

using bmp::BmpHeaderInfo;
using bmp::ParseBmpHeaders;
using bmp::ReadFault;
using fixtures::BmpFields;
using fixtures::Bytes;

namespace {

// Small files are described as BmpFields, turned into bytes by BuildBmp, parsed through this
// helper and compared with expected header facts. Most cases are tables whose rows change a few
// fields of a valid base file, so a failure points to the field that moved. Pixel starts are
// written as sums, the header's end plus masks, palette and gap, to show which part put the rows
// there. The last cases leave the parser's output aside and check the result codes and the layout
// table directly.
bmp::HeaderParse Parse(const Bytes& file) { return ParseBmpHeaders(file.data(), file.size()); }

// Gives each entry three different channels that depend on its index, so swapped channels or a
// wrong entry size show up: entry 2 is 2, 3, 253. The bytes wrap past 255, so entry 256 repeats
// entry 0; the tables of 300 entries are therefore judged by counts and offsets, not by colours.
std::vector<fixtures::Rgb> Entries(uint32_t count) {
    std::vector<fixtures::Rgb> palette;
    for (uint32_t i = 0; i < count; ++i)
        palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1), static_cast<uint8_t>(255 - i)});
    return palette;
}

// An image of 8 by 2 pixels with the given number of entries really stored. The colours-used field
// is not set here, so the stored count and the declared count can differ until a test makes them
// agree. At 8 bits the two rows take 16 bytes, which some cases below rely on when a table is read
// past its stored end.
BmpFields Paletted(uint16_t bits, uint32_t entries) {
    BmpFields bmpFields;
    bmpFields.width = 8;
    bmpFields.height = 2;
    bmpFields.bitsPerPixel = bits;
    bmpFields.palette = Entries(entries);
    bmpFields.pixels.assign(2 * fixtures::StoredRowBytes(8, bits), 0x11);
    return bmpFields;
}

}  // namespace

TEST_CASE("dimensions and row order") {
    // The height as stored is kept apart from the height expected, because the sign only tells the
    // row order: -10 is 10 rows, top first.
    struct Row {
        uint32_t headerSize;
        int32_t storedHeight;
        int32_t height;
        int32_t order;
    };
    // A height of 0 counts as top-down in a 40-byte header but bottom-up in the 12-byte one. The
    // 12-byte header holds an unsigned 16-bit height, so 0xFFFF must come out as 65535 rows and
    // not as -1, and its rows run bottom-up.
    for (const Row& row : {Row{40, 10, 10, kRowsBottomUp}, Row{40, -10, 10, kRowsTopDown}, Row{40, 0, 0, kRowsTopDown},
                           Row{12, 10, 10, kRowsBottomUp}, Row{12, 0, 0, kRowsBottomUp},
                           Row{12, 0xFFFF, 0xFFFF, kRowsBottomUp}, Row{52, 10, 10, kRowsBottomUp},
                           Row{56, -10, 10, kRowsTopDown}, Row{108, 10, 10, kRowsBottomUp},
                           Row{124, -10, 10, kRowsTopDown}, Row{64, -10, 10, kRowsTopDown},
                           Row{16, 10, 10, kRowsBottomUp}, Row{16, -10, 10, kRowsTopDown}}) {
        CAPTURE(row.headerSize);
        CAPTURE(row.storedHeight);
        BmpFields bmpFields;
        bmpFields.headerSize = row.headerSize;
        bmpFields.width = 3;
        bmpFields.height = row.storedHeight;
        auto parse = Parse(fixtures::BuildBmp(bmpFields));
        REQUIRE(parse.status.ok());
        CHECK(parse.info.width == 3);
        CHECK(parse.info.height == row.height);
        CHECK(parse.info.rowOrder == row.order);
        // Three 24-bit pixels are 9 bytes, and stored rows are padded to a multiple of 4, which
        // gives 12.
        CHECK(parse.info.storedRowBytes == 12);
        CHECK(parse.info.headerSize == row.headerSize);
    }
}

TEST_CASE("palette sizes, colours important, and where the rows start") {
    struct Row {
        const char* name;
        BmpFields bmpFields;
        // Entries taken from the file, which may be fewer than the bit depth allows and are capped
        // at 2^bits: 300 declared at 8 bits gives 256, while a 24-bit file gives 0 even with a
        // table stored.
        int32_t entries;
        // A stored 0 means all 2^bits colours, even when fewer entries are read: 16 used at 8 bits
        // still gives 256. A value above that is cut down to it, so 40 at 4 bits gives 16. Headers
        // too short to hold the field give the number of entries instead, such as 252 or 5.
        int32_t important;
        uint32_t start;
    };
    // Sixteen entries of 4 bytes put the rows at 54 + 64, although 8 bits could address 256.
    BmpFields used16 = Paletted(8, 16);
    used16.colorsUsed = 16;
    BmpFields used300 = Paletted(8, 300);
    used300.colorsUsed = 300;
    used300.pixelOffset = 0;  // no help from the offset: the surplus is skipped
    BmpFields important40 = Paletted(4, 16);
    important40.colorsImportant = 40;
    BmpFields important5 = important40;
    important5.colorsImportant = 5;
    // Without an offset to go by, the rows are found behind the table: two 4-byte entries after 54
    // give 62. No entry is kept, yet their bytes still have to be passed over.
    BmpFields table24;  // a colour table on a 24-bit file
    table24.colorsUsed = 2;
    table24.palette = Entries(2);
    table24.pixelOffset = 0;
    table24.pixels = {1, 2, 3, 0};
    BmpFields gap = Paletted(8, 256);
    gap.gap = 6;
    // The 12-byte header ends at 14 + 12 = 26 and its entries are 3 bytes, so a full table is 768
    // bytes and not 1024.
    BmpFields coreFull = Paletted(8, 256);
    coreFull.headerSize = 12;
    // The header has no field for the number of colours, so the distance from 26 to the offset
    // decides: 756 bytes / 3 = 252 entries.
    BmpFields coreShort = Paletted(8, 252);  // the offset says 252 entries
    coreShort.headerSize = 12;
    // With the hint gone a full table is assumed, and the last 4 entries come from the first 12
    // pixel bytes. The 16 pixel bytes of the file are what keeps this from being a truncated read.
    BmpFields coreNoHint = coreShort;  // no plausible offset: 2^bits entries
    coreNoHint.pixelOffset = 0;
    BmpFields core2 = Paletted(2, 4);
    core2.headerSize = 12;
    BmpFields core24;
    core24.headerSize = 12;
    core24.pixels = {1, 2, 3, 0};
    BmpFields v5 = Paletted(4, 16);
    v5.headerSize = 124;
    BmpFields v4used = used16;
    v4used.headerSize = 108;
    BmpFields os2 = Paletted(8, 256);  // 4-byte entries, as in every header but the core one
    os2.headerSize = 64;
    // The header ends at 14 + 36 = 50 and five 4-byte entries follow. The colours-important field
    // would start at byte 36 of the header, so the 3 set below has no place in it and the count
    // falls back to the 5 entries.
    BmpFields os2Used = Paletted(8, 5);
    os2Used.headerSize = 36;  // the shortest form with colours used
    os2Used.colorsUsed = 5;
    os2Used.colorsImportant = 3;  // cut off: not read
    BmpFields os2Short = Paletted(8, 252);  // no colours used: the offset says 252 entries
    os2Short.headerSize = 16;
    // Reading 256 entries where 252 are stored uses up 16 bytes of pixels, which is all there are.
    // The parse still succeeds with the rows starting at the very end of the file, so it makes no
    // promise that pixel data is present.
    BmpFields os2NoHint = os2Short;
    os2NoHint.pixelOffset = 0;
    // The offset wins over the declared count: (118 - 54) / 4 = 16 entries, so pixel bytes are not
    // taken for colours.
    BmpFields usedTooMany = Paletted(8, 16);  // 256 declared, the offset leaves room for 16
    usedTooMany.colorsUsed = 256;
    BmpFields impliedTooMany = Paletted(4, 10);  // 16 implied, room for 10
    // 42 bytes hold 10 whole entries and 2 bytes over. The partial entry is dropped, and the rows
    // still start at the offset, not at the end of entry 10.
    BmpFields oddOffset = Paletted(4, 10);  // the offset 2 bytes into entry 10: 10 entries, a gap of 2
    oddOffset.pixelOffset = 54 + 42;
    // The offset was set by hand, so two filler bytes are put before the rows to make the pixels
    // really begin there.
    oddOffset.pixels.insert(oddOffset.pixels.begin(), {0x22, 0x22});
    // An offset equal to the header's end would leave room for no entries at all. It is treated as
    // no hint, and the 256 entries implied by 8 bits are read, moving the start to 54 + 1024.
    BmpFields offsetAtHeaderEnd = Paletted(8, 256);  // no hint at all: the table is read whole
    offsetAtHeaderEnd.pixelOffset = 54;
    BmpFields coreAtHeaderEnd = coreFull;
    coreAtHeaderEnd.pixelOffset = 26;
    // The table would end at 54 + 1200, but only the first 1024 bytes are of use. An offset beyond
    // those is honoured, even 8 bytes into the surplus.
    BmpFields surplusSkipped = used300;  // the offset inside the 44 entries past the 256
    surplusSkipped.pixelOffset = 54 + 1024 + 8;
    const Row rows[] = {
        {"8 bits, colours used 256, room for 16", usedTooMany, 16, 256, 54 + 64},
        {"4 bits, 16 implied, room for 10", impliedTooMany, 10, 16, 54 + 40},
        {"4 bits, the offset inside an entry", oddOffset, 10, 16, 54 + 42},
        {"8 bits, the offset at the end of the header", offsetAtHeaderEnd, 256, 256, 54 + 1024},
        {"core, the offset at the end of the header", coreAtHeaderEnd, 256, 256, 26 + 768},
        {"8 bits, colours used 300, the offset inside the surplus", surplusSkipped, 256, 256, 54 + 1024 + 8},
        {"8 bits, colours used 0", Paletted(8, 256), 256, 256, 54 + 1024},
        {"8 bits, colours used 16", used16, 16, 256, 54 + 64},
        {"8 bits, colours used 300", used300, 256, 256, 54 + 1200},
        {"4 bits, colours important 0", Paletted(4, 16), 16, 16, 54 + 64},
        {"4 bits, colours important 40", important40, 16, 16, 54 + 64},
        {"4 bits, colours important 5", important5, 16, 5, 54 + 64},
        {"24 bits with a colour table", table24, 0, 0, 54 + 8},
        {"a gap before the pixels", gap, 256, 256, 54 + 1024 + 6},
        {"core, 8 bits", coreFull, 256, 256, 26 + 768},
        {"core, 8 bits, 252 entries", coreShort, 252, 252, 26 + 756},
        {"core, 8 bits, no plausible offset", coreNoHint, 256, 256, 26 + 768},
        {"core, 2 bits", core2, 4, 4, 26 + 12},
        {"core, 24 bits", core24, 0, 0, 26},
        {"124 bytes, 4 bits", v5, 16, 16, 138 + 64},
        {"108 bytes, colours used 16", v4used, 16, 256, 122 + 64},
        {"OS/2 64 bytes, 8 bits", os2, 256, 256, 78 + 1024},
        {"OS/2 36 bytes, colours used 5", os2Used, 5, 5, 50 + 20},
        {"OS/2 16 bytes, 252 entries by the offset", os2Short, 252, 252, 30 + 1008},
        {"OS/2 16 bytes, no plausible offset", os2NoHint, 256, 256, 30 + 1024},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        auto parse = Parse(fixtures::BuildBmp(row.bmpFields));
        REQUIRE(parse.status.ok());
        CHECK(parse.info.entryCount == row.entries);
        CHECK(parse.info.importantCount == row.important);
        CHECK(parse.info.pixelStart == row.start);
    }
}

TEST_CASE("palette entries are widened; slots not in the file are black") {
    // These sizes cover 3-byte entries (12) and 4-byte entries (the others), in shortened, OS/2
    // and long headers. The palette begins where the header ends, so a wrong size or stride would
    // spoil the third entry.
    for (uint32_t headerSize : {40u, 12u, 64u, 36u, 124u}) {
        CAPTURE(headerSize);
        BmpFields bmpFields = Paletted(4, 3);
        bmpFields.headerSize = headerSize;
        bmpFields.colorsUsed = 3;
        // (The core header has no colours used: the offset says 3 entries.)
        auto parse = Parse(fixtures::BuildBmp(bmpFields));
        REQUIRE(parse.status.ok());
        CHECK(parse.info.entryCount == 3);
        const PaletteEntry16& third = parse.info.palette[2];  // after two entries of this header's size
        CHECK(third.flags == 0);
        // An 8-bit value is widened by repeating its byte, the same as multiplying by 257: 2
        // becomes 0x0202 and 253 becomes 0xFDFD. This keeps 255 at the full 0xFFFF.
        CHECK(third.red == 0x0202);
        CHECK(third.green == 0x0303);
        CHECK(third.blue == 0xFDFD);
        // Indexed pixels can name a slot past the stored entries, so the unused slots must hold a
        // defined colour and not leftovers.
        for (int i = 3; i < kPaletteSlots; ++i) {
            const PaletteEntry16& entry = parse.info.palette[i];
            CHECK((entry.red | entry.green | entry.blue | entry.flags) == 0);
        }
    }
}

TEST_CASE("bit-field masks, default masks and resolutions") {
    BmpFields fields;
    fields.bitsPerPixel = 16;
    fields.compression = 3;
    fields.masks = {0xF800, 0x07E0, 0x001F};
    fields.pixels = {0, 0, 0, 0};
    auto parse = Parse(fixtures::BuildBmp(fields));
    REQUIRE(parse.status.ok());
    CHECK(parse.info.redMask == 0xF800);
    CHECK(parse.info.greenMask == 0x07E0);
    CHECK(parse.info.blueMask == 0x001F);
    CHECK(parse.info.entryCount == 0);
    // Three masks of 4 bytes follow the header: 54 + 12.
    CHECK(parse.info.pixelStart == 66);

    // Taking away compression and masks leaves the 16-bit default of 5 bits per channel, where
    // green loses the sixth bit it had in the masks above.
    BmpFields plain16 = fields;
    plain16.compression = 0;
    plain16.masks.clear();
    parse = Parse(fixtures::BuildBmp(plain16));
    REQUIRE(parse.status.ok());
    CHECK(parse.info.redMask == 0x7C00);
    CHECK(parse.info.greenMask == 0x03E0);
    CHECK(parse.info.blueMask == 0x001F);

    // The 12-byte header holds neither masks nor resolution, so the colours and the top-byte alpha
    // are defaults and the resolution is reported as 0.
    BmpFields plain32 = plain16;
    plain32.bitsPerPixel = 32;
    plain32.headerSize = 12;
    parse = Parse(fixtures::BuildBmp(plain32));
    REQUIRE(parse.status.ok());
    CHECK(parse.info.redMask == 0x00FF0000);
    CHECK(parse.info.alphaMask == 0xFF000000);
    CHECK(parse.info.xDpi == 0);

    struct Dpi {
        int32_t pixelsPerMetre, dpi;
    };
    // An inch is 0.0254 metre: 2835 gives 72.009, so 72, and 2500 gives 63.5, so 64. On either
    // side of the half, 19 gives 0.48 and so 0, 20 gives 0.508 and so 1. The negative row fits
    // adding a half and dropping the fraction: -96.012 + 0.5 = -95.512, which gives -95 and not
    // -96.
    for (Dpi row : {Dpi{2835, 72}, Dpi{3780, 96}, Dpi{2500, 64}, Dpi{19, 0}, Dpi{20, 1}, Dpi{-3780, -95}}) {
        BmpFields bmpFields;
        bmpFields.xPixelsPerMetre = row.pixelsPerMetre;
        bmpFields.yPixelsPerMetre = row.pixelsPerMetre;
        bmpFields.pixels = {0, 0, 0, 0};
        parse = Parse(fixtures::BuildBmp(bmpFields));
        REQUIRE(parse.status.ok());
        CHECK(parse.info.xDpi == row.dpi);
        CHECK(parse.info.yDpi == row.dpi);
    }
}

TEST_CASE("masks by header size and compression: held, following the header, or the defaults") {
    struct Row {
        const char* name;
        uint32_t headerSize;
        uint16_t bits;
        uint32_t compression;
        // Held masks are fields inside the header and are covered by its size; the others are
        // stored behind it and push the rows back by 4 bytes each.
        std::vector<uint32_t> held, after;
        // An expected alpha of 0 means the pixels have none. That is the result when a given mask
        // is 0 or lies outside the pixel's bits, for 24-bit files, and for 16-bit files without an
        // alpha mask. A 56-byte header with alpha 0 differs here from a 52-byte one, which has no
        // alpha field and so falls back to the top byte.
        uint32_t red, green, blue, alpha;
    };
    const std::vector<uint32_t> bgra = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};
    const std::vector<uint32_t> argb4444 = {0x0F00, 0x00F0, 0x000F, 0xF000};
    const std::vector<uint32_t> junk = {1, 2, 4, 0xFF000000};  // colour masks not used without bit fields
    const Row rows[] = {
        // Without an alpha mask, a 32-bit pixel's top byte is alpha only
        // while no colour mask uses a bit of it.
        {"40, bit fields, 32 bits: the top byte is alpha", 40, 32, 3, {}, {0xFF0000, 0xFF00, 0xFF}, 0xFF0000,
         0xFF00, 0xFF, 0xFF000000},
        {"40, bit fields, 10-10-10: no alpha", 40, 32, 3, {}, {0x3FF00000, 0xFFC00, 0x3FF}, 0x3FF00000, 0xFFC00,
         0x3FF, 0},
        {"40, bit fields, red in the top byte: no alpha", 40, 32, 3, {}, {0xFF000000, 0x00000FF0, 0x00FF0000},
         0xFF000000, 0x00000FF0, 0x00FF0000, 0},
        {"40, bit fields, one colour bit in the top byte: no alpha", 40, 32, 3, {}, {0x01FF0000, 0xFF00, 0xFF},
         0x01FF0000, 0xFF00, 0xFF, 0},
        {"40, bit fields, 11-11-10: no alpha", 40, 32, 3, {}, {0xFFE00000, 0x001FFC00, 0x000003FF}, 0xFFE00000,
         0x001FFC00, 0x000003FF, 0},
        {"52, bit fields, 7-18-7: no alpha", 52, 32, 3, {0xFE000000, 0x01FFFF80, 0x7F}, {}, 0xFE000000, 0x01FFFF80,
         0x7F, 0},
        {"56, bit fields, a held alpha mask over red is believed", 56, 32, 3,
         {0xFF000000, 0x0000FF00, 0x000000FF, 0xFF000000}, {}, 0xFF000000, 0x0000FF00, 0x000000FF, 0xFF000000},
        {"40, alpha bit fields over red are believed", 40, 32, 6, {}, {0xFF000000, 0xFF00, 0xFF, 0xFF000000},
         0xFF000000, 0xFF00, 0xFF, 0xFF000000},
        {"52, no compression: the held colour masks are not used, the top byte is alpha", 52, 32, 0,
         {0xFF000000, 0xFF00, 0xFF}, {}, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        {"40, alpha bit fields, 32 bits", 40, 32, 6, {}, bgra, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
        {"40, alpha bit fields, 16 bits", 40, 16, 6, {}, argb4444, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {"40, alpha bit fields, alpha above 16 bits", 40, 16, 6, {}, {0xF800, 0x07E0, 0x001F, 0xFFFF0000},
         0xF800, 0x07E0, 0x001F, 0},
        {"40, no compression, 32 bits", 40, 32, 0, {}, {}, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        {"52, bit fields, 16 bits", 52, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, 0xF800, 0x07E0, 0x001F, 0},
        {"52, bit fields, 32 bits: no alpha mask, the top byte", 52, 32, 3, {0xFF, 0xFF00, 0xFF0000}, {}, 0xFF,
         0xFF00, 0xFF0000, 0xFF000000},
        {"52, alpha bit fields: alpha after the header", 52, 32, 6, {0xFF, 0xFF00, 0xFF0000}, {0xFF000000}, 0xFF,
         0xFF00, 0xFF0000, 0xFF000000},
        {"56, bit fields, alpha held", 56, 32, 3, bgra, {}, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
        {"56, bit fields, alpha 0: none", 56, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0}, {}, 0xFF0000, 0xFF00, 0xFF, 0},
        {"108, bit fields, 1-5-5-5", 108, 16, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, {}, 0x7C00, 0x03E0, 0x001F,
         0x8000},
        {"124, alpha bit fields held", 124, 16, 6, argb4444, {}, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {"124, no compression: default colours, alpha held", 124, 32, 0, junk, {}, 0xFF0000, 0xFF00, 0xFF,
         0xFF000000},
        {"124, no compression, alpha 0", 124, 32, 0, {1, 2, 4, 0}, {}, 0xFF0000, 0xFF00, 0xFF, 0},
        {"124, no compression, 16 bits, alpha outside the pixel", 124, 16, 0, junk, {}, 0x7C00, 0x03E0, 0x001F, 0},
        {"124, no compression, 16 bits, alpha in bit 15", 124, 16, 0, {1, 2, 4, 0x8000}, {}, 0x7C00, 0x03E0,
         0x001F, 0x8000},
        {"124, 24 bits: no alpha", 124, 24, 0, junk, {}, 0, 0, 0, 0},
        {"OS/2 64, 32 bits: the top byte", 64, 32, 0, {}, {}, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        BmpFields bmpFields;
        bmpFields.headerSize = row.headerSize;
        bmpFields.bitsPerPixel = row.bits;
        bmpFields.compression = row.compression;
        bmpFields.headerMasks = row.held;
        bmpFields.masks = row.after;
        // One pixel of 16, 24 or 32 bits pads to the same 4-byte row, so this fits each row of the
        // table.
        bmpFields.pixels.assign(4, 0);
        auto parse = Parse(fixtures::BuildBmp(bmpFields));
        REQUIRE(parse.status.ok());
        CHECK(parse.info.redMask == row.red);
        CHECK(parse.info.greenMask == row.green);
        CHECK(parse.info.blueMask == row.blue);
        CHECK(parse.info.alphaMask == row.alpha);
        CHECK(parse.info.entryCount == 0);
        // Only masks behind the header count: three after a 40-byte header give 14 + 40 + 12 = 66,
        // while four held in a 56-byte header leave the start at 70.
        CHECK(parse.info.pixelStart == 14 + row.headerSize + 4 * row.after.size());
    }
}

TEST_CASE("a colour profile is passed over by the pixel-data offset and never read") {
    struct Row {
        const char* name;
        // The profile offset counts from the start of the information header, so 124 is the first
        // byte after it and 128 is just past the 4 pixel bytes. Only the gap really puts bytes in
        // front of the rows.
        uint32_t profileOffset, profileSize, gap;
        uint32_t start;
    };
    // A 124-byte header over a 24-bit pixel; the header ends at 138.
    const Row rows[] = {
        {"embedded before the pixels", 124, 32, 32, 138 + 32},
        {"embedded after the pixels", 128, 16, 0, 138},
        {"offset inside the headers", 4, 200, 0, 138},
        {"offset and size past the end", 0xFFFFFFF0, 0xFFFFFFFF, 0, 138},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        BmpFields bmpFields;
        bmpFields.headerSize = 124;
        bmpFields.colorSpace = 0x4D424544;  // 'MBED'
        bmpFields.profileOffset = row.profileOffset;
        bmpFields.profileSize = row.profileSize;
        bmpFields.gap = row.gap;
        bmpFields.pixels = {1, 2, 3, 0};
        auto parse = Parse(fixtures::BuildBmp(bmpFields));
        REQUIRE(parse.status.ok());
        // The start follows the gap alone. The last two rows carry profile fields that overlap the
        // headers or point far outside the file, and these must neither move the start nor cause a
        // refusal.
        CHECK(parse.info.pixelStart == row.start);
    }
}

TEST_CASE("above 8 bits the pixel-data offset is honoured after the headers and masks, inside the file") {
    struct Row {
        const char* name;
        uint32_t colorsUsed;
        // The offset is believed from the header's end up to the file's end, even inside a
        // declared table: 54 and 58 are taken as they stand. Before 54 or past the end it is
        // dropped, and the start is worked out as 54 plus 4 bytes for each declared colour, which
        // is 62 for two. A file of 8 bits or less differs: there an offset at the header's end is
        // no hint.
        uint32_t offset;
        uint32_t start;
    };
    // A 24-bit file of 1 pixel; the header ends at 54. A colour table it
    // declares is of no use to it: other readers take the offset into it.
    const Row rows[] = {
        {"inside the file header", 0, 10, 54},
        {"inside the information header", 0, 40, 54},
        {"right after the header", 0, 54, 54},
        {"after a colour table", 2, 62, 62},
        {"inside a colour table", 2, 58, 58},
        {"right after the header, before a colour table", 2, 54, 54},
        {"inside the header, with a colour table", 2, 40, 62},
        {"past the end", 2, 5000, 62},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        BmpFields bmpFields;
        bmpFields.colorsUsed = row.colorsUsed;
        // Stores a table only where the row declares one, so that the computed start of 62 matches
        // the bytes in the file.
        bmpFields.palette = Entries(row.colorsUsed == 2 ? 2 : 0);
        bmpFields.pixelOffset = row.offset;
        bmpFields.pixels = {1, 2, 3, 0};
        auto parse = Parse(fixtures::BuildBmp(bmpFields));
        REQUIRE(parse.status.ok());
        CHECK(parse.info.pixelStart == row.start);
        // The stored offset is reported unchanged, even where it was not used for the start.
        CHECK(parse.info.pixelOffset == row.offset);
    }
}

TEST_CASE("refusals carry their reason") {
    struct Row {
        const char* name;
        BmpFields bmpFields;
        ReadFault fault;
    };
    // Begins with a valid one-pixel file and applies a single change, so the refusal can come from
    // nothing else.
    auto with = [](auto change) {
        BmpFields bmpFields;
        bmpFields.pixels = {0, 0, 0, 0};
        change(bmpFields);
        return bmpFields;
    };
    // The cap on each side is 2^24, and the rows go one past it. A height of -2^31 is malformed
    // and not merely too large, because its positive counterpart does not fit in 32 signed bits;
    // the cap on a negative height is tested with -(2^24) - 1, which can be negated.
    std::vector<Row> rows = {
        {"negative width", with([](BmpFields& s) { s.width = -1; }), ReadFault::kMalformed},
        {"height -2^31", with([](BmpFields& s) { s.height = INT32_MIN; }), ReadFault::kMalformed},
        {"width beyond the cap", with([](BmpFields& s) { s.width = (1 << 24) + 1; }), ReadFault::kTooLarge},
        {"width 2^31-1", with([](BmpFields& s) { s.width = INT32_MAX; }), ReadFault::kTooLarge},
        {"height beyond the cap", with([](BmpFields& s) { s.height = -(1 << 24) - 1; }), ReadFault::kTooLarge},
        {"3 bits per pixel", with([](BmpFields& s) { s.bitsPerPixel = 3; }), ReadFault::kUnsupported},
        {"0 bits per pixel", with([](BmpFields& s) { s.bitsPerPixel = 0; }), ReadFault::kUnsupported},
        {"compression 4", with([](BmpFields& s) { s.compression = 4; }), ReadFault::kUnsupported},
        {"colour table past 2^31", with([](BmpFields& s) { s.colorsUsed = 0xFFFFFFFF; }), ReadFault::kTooLarge},
        {"8-bit colour table past 2^31",
         with([](BmpFields& s) {
             s.bitsPerPixel = 8;
             s.palette = Entries(256);
             s.colorsUsed = 0x20000100;  // 2^29 entries beyond the 256 read: 2^31 bytes
         }),
         ReadFault::kTooLarge},
    };
    // Sizes next to the accepted ones: 11 and 13 around 12, 15 just below the OS/2 range and 65
    // just above it, and the neighbours of 108 and 124. Layouts are chosen by exact size, so a
    // near miss must not be read as the closest known header.
    for (uint32_t size : {0u, 11u, 13u, 15u, 65u, 107u, 109u, 123u, 125u, 0xFFFFFFFFu})
        rows.push_back({"unknown header size", with([size](BmpFields& s) { s.headerSize = size; }), ReadFault::kMalformed});
    // Every bit count with every compression it cannot have.
    for (uint16_t bits : {1, 2, 4, 8, 16, 24, 32})
        for (uint32_t compression : {1u, 2u, 3u, 6u}) {
            // Code 1 is run-length coding for 8 bits and code 2 for 4 bits; the mask codes 3 and 6
            // need 16 or 32. Of the 28 pairings 6 fit, which leaves 22 refusals.
            bool fits = (compression == 1 && bits == 8) || (compression == 2 && bits == 4) ||
                        ((compression == 3 || compression == 6) && (bits == 16 || bits == 32));
            if (!fits)
                rows.push_back({"unsupported pairing", with([=](BmpFields& s) {
                                    s.bitsPerPixel = bits;
                                    s.compression = compression;
                                }),
                                ReadFault::kUnsupported});
        }
    for (const Row& row : rows) {
        CAPTURE(row.name);
        CAPTURE(row.bmpFields.headerSize);
        CAPTURE(row.bmpFields.bitsPerPixel);
        CAPTURE(row.bmpFields.compression);
        auto parse = Parse(fixtures::BuildBmp(row.bmpFields));
        CHECK(parse.status.fault == row.fault);
        CHECK(std::strlen(parse.status.text) > 0);
        // The fault kind and text carry the detail; the host sees the same code for each of these
        // reasons.
        CHECK(bmp::ResultCodeOf(parse.status) == kErrGeneric);
    }

    // Unchanged, the base file is valid, so the altered second signature byte alone must cause the
    // refusal.
    Bytes file = fixtures::BuildBmp(with([](BmpFields&) {}));
    file[1] = 'A';
    CHECK(Parse(file).status.fault == ReadFault::kMalformed);

    // Compressions this reader knows of but does not decode say which.
    struct Named {
        // The header size decides what a code means: 4 is JPEG in the 40- and 124-byte headers but
        // RLE24 in the OS/2 sizes 36 and 64, and 3 is Huffman coding in OS/2 but bit fields
        // elsewhere. Code 6 is likewise unknown at 64 bytes, though 32 bits would suit alpha bit
        // fields.
        uint32_t headerSize;
        uint16_t bits;
        uint32_t compression;
        std::string text;
    };
    // An embedded image says 0 bits per pixel: its coding is the reason.
    for (const Named& row : {Named{64, 1, 3, "Huffman 1D compression not supported"},
                             Named{20, 1, 3, "Huffman 1D compression not supported"},
                             Named{40, 24, 4, "embedded JPEG not supported"},
                             Named{40, 0, 4, "embedded JPEG not supported"},
                             Named{124, 0, 4, "embedded JPEG not supported"},
                             Named{124, 24, 5, "embedded PNG not supported"},
                             Named{40, 0, 5, "embedded PNG not supported"},
                             Named{108, 0, 5, "embedded PNG not supported"},
                             Named{64, 24, 4, "RLE24 compression not supported"},
                             Named{36, 24, 4, "RLE24 compression not supported"},
                             Named{64, 32, 6, "unknown compression"}, Named{64, 24, 5, "unknown compression"},
                             Named{124, 32, 7, "unknown compression"}}) {
        CAPTURE(row.headerSize);
        CAPTURE(row.compression);
        auto parse = Parse(fixtures::BuildBmp(with([&](BmpFields& s) {
            s.headerSize = row.headerSize;
            s.bitsPerPixel = row.bits;
            s.compression = row.compression;
        })));
        CHECK(parse.status.fault == ReadFault::kUnsupported);
        // The kind alone would not do, since a bad bit count is also unsupported. With 0 bits per
        // pixel the text shows that the compression was judged first.
        CHECK(std::string(parse.status.text) == row.text);
    }
}

TEST_CASE("masks that should follow the header, where the offset says the rows start, are missing") {
    struct Row {
        const char* name;
        uint32_t headerSize, compression;
        uint16_t bits;
        // The masks needed are three for code 3 and four for code 6, less the three that a 52-byte
        // header holds. An offset that falls before their end shows they are not there: one alpha
        // mask after 14 + 52 = 66 would end at 70, so rows at 66 leave no room. The offset 20 lies
        // inside the headers, is not believed, and so proves nothing about the masks.
        uint32_t masksAfter, offset;  // masks the file really stores after the header
        bool missing;
    };
    const Row rows[] = {
        {"16 bits, 40 bytes, rows right after the header", 40, 3, 16, 0, 54, true},
        {"32 bits, 40 bytes, rows right after the header", 40, 3, 32, 0, 54, true},
        {"alpha bit fields, 40 bytes, one mask short", 40, 6, 16, 3, 66, true},
        {"alpha bit fields, 52 bytes, the alpha mask missing", 52, 6, 16, 0, 66, true},
        {"16 bits, 40 bytes, masks there", 40, 3, 16, 3, 66, false},
        {"16 bits, 40 bytes, an offset inside the headers: masks read", 40, 3, 16, 3, 20, false},
        {"16 bits, 52 bytes: the masks are held", 52, 3, 16, 0, 66, false},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        BmpFields bmpFields;
        bmpFields.width = 2;
        bmpFields.headerSize = row.headerSize;
        bmpFields.compression = row.compression;
        bmpFields.bitsPerPixel = row.bits;
        if (row.headerSize == 52) bmpFields.headerMasks = {0x7C00, 0x03E0, 0x001F};
        const std::vector<uint32_t> masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
        // Takes the leading masks only, so a count of 3 under code 6 leaves out alpha.
        bmpFields.masks.assign(masks.begin(), masks.begin() + row.masksAfter);
        bmpFields.pixelOffset = row.offset;
        // Enough bytes follow for pixels to be misread as masks without reaching the end of the
        // file. The refusal must therefore come from the offset, not from truncation.
        bmpFields.pixels.assign(64, 0x5A);
        auto parse = Parse(fixtures::BuildBmp(bmpFields));
        if (row.missing) {
            CHECK(parse.status.fault == ReadFault::kMalformed);
            CHECK(std::string(parse.status.text) == "bit-field masks missing");
        } else {
            CHECK(parse.status.ok());
        }
    }
}

TEST_CASE("a file cut anywhere in its headers, masks or palette is truncated") {
    BmpFields paletted = Paletted(4, 16);
    BmpFields core = Paletted(8, 256);
    core.headerSize = 12;
    BmpFields fields;
    fields.bitsPerPixel = 32;
    fields.compression = 3;
    fields.masks = {0xFF, 0xFF00, 0xFF0000};
    // The variants differ in what lies between header and rows: four masks here, one mask after a
    // 52-byte header below, and palettes with 3- or 4-byte entries in the others.
    BmpFields alphaFields = fields;  // four masks after the header
    alphaFields.compression = 6;
    alphaFields.masks.push_back(0xFF000000);
    BmpFields v2AlphaFields = alphaFields;  // three held, one after
    v2AlphaFields.headerSize = 52;
    v2AlphaFields.headerMasks = {0xFF, 0xFF00, 0xFF0000};
    v2AlphaFields.masks = {0xFF000000};
    BmpFields v5 = paletted;
    v5.headerSize = 124;
    v5.colorSpace = 0x4C494E4B;  // 'LINK'
    // The profile lies far past the end of this small file, yet the whole file must parse: bytes
    // that are not read cannot make it truncated.
    v5.profileOffset = 4000;
    v5.profileSize = 20;
    BmpFields os2 = paletted;
    os2.headerSize = 64;
    BmpFields os2Short = paletted;
    os2Short.headerSize = 20;
    for (const BmpFields& bmpFields : {paletted, core, fields, alphaFields, v2AlphaFields, v5, os2, os2Short}) {
        CAPTURE(bmpFields.headerSize);
        Bytes file = fixtures::BuildBmp(bmpFields);
        auto whole = Parse(file);
        REQUIRE(whole.status.ok());
        // The uncut parse supplies the bound, so the loop tries each length from 0 up to one byte
        // short of the rows. For the core file that is 26 + 768 = 794 lengths.
        for (uint32_t cut = 0; cut < whole.info.pixelStart; ++cut) {
            CAPTURE(cut);
            // Called directly, because the helper passes the full size. Only the length shrinks
            // and the bytes beyond it stay in memory, so the fault has to come from the length
            // given and not from the contents.
            auto parse = ParseBmpHeaders(file.data(), cut);
            CHECK(parse.status.fault == ReadFault::kTruncated);
        }
    }
}

TEST_CASE("result codes: host codes pass, every reason is kErrGeneric") {
    const VekResult host = static_cast<VekResult>(0x80041234u);
    CHECK(bmp::ResultCodeOf(bmp::ReadStatus::Host(host, "x")) == host);
    // A host call reported as failed must not turn into success because its code happens to be 0.
    CHECK(bmp::ResultCodeOf(bmp::ReadStatus::Host(kVekOk, "a host failing with 0")) == kErrGeneric);
    CHECK(bmp::ResultCodeOf(bmp::ReadStatus::Ok()) == kVekOk);
    for (ReadFault fault : {ReadFault::kMalformed, ReadFault::kUnsupported, ReadFault::kTooLarge, ReadFault::kTruncated,
                            ReadFault::kProtocol}) {
        CHECK(bmp::ResultCodeOf(bmp::ReadStatus::Fail(fault, "x")) == kErrGeneric);
        // A reason added without a name of its own would show up as "unknown" once it is listed
        // here.
        CHECK(std::string(bmp::FaultName(fault)) != "unknown");
    }
}

TEST_CASE("the layout table: which sizes are read, and how") {
    using bmp::CompressionCodes;
    // Runs past 124, the largest accepted size, so the gaps between the known sizes are checked
    // along with the sizes themselves.
    for (uint32_t size = 0; size <= 130; ++size) {
        CAPTURE(size);
        const auto layout = bmp::FindHeaderLayout(size);
        const bool windows = size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
        // OS/2 headers may be cut to any length from 16 to 64, but 40, 52 and 56 fall in that
        // range and belong to Windows. So 41 is read as OS/2 and 52 is not.
        const bool os2 = size >= 16 && size <= 64 && !windows;
        REQUIRE(layout.has_value() == (size == 12 || windows || os2));
        if (!layout) continue;
        CHECK(layout->size == size);
        CHECK(layout->paletteEntryBytes == (size == 12 ? 3 : 4));
        CHECK(layout->codes == (os2 ? CompressionCodes::kOs2 : CompressionCodes::kWindows));
        // The check for a Windows size matters at 64, which is above 56 but holds no masks.
        CHECK(layout->masksHeld == (size == 52 ? 3 : size >= 56 && windows ? 4 : 0));
        // A shortened header has only the fields that fit whole.
        CHECK((layout->compression.bytes != 0) == (size >= 20));
        // The field takes bytes 32 to 35 of the header, so a size of 35 would cut it and counts as
        // not having it. Colours important takes the next four bytes and needs 40.
        CHECK((layout->colorsUsed.bytes != 0) == (size >= 36));
        CHECK((layout->colorsImportant.bytes != 0) == (size >= 40));
    }
    // The largest value the 32-bit size field can hold, far outside the loop's range.
    CHECK_FALSE(bmp::FindHeaderLayout(0xFFFFFFFF).has_value());
}
