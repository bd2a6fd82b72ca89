// The headers and palette the writer stores, byte for byte, at every depth;
// resolutions; the checked layout, and the refusal of files that would pass
// the 32-bit position range, before anything is written.
#include "tests/support/writer_fixture.h"
#include "writer/bmp_headers.h"
#include "writer/dither/palette332.h"
#include "writer/stored_layout.h"

#include <climits>

using refhost::PixelSourceHost;
using refhost::SourceImage;
using testing::Bytes;
using testing::WriterFixture;

namespace {

// A 3 x 2 RGB image, and a 3 x 2 image of 8-bit indices whose rows (top
// first) are 1 2 3 and 4 4 4 with a 256-entry palette.
SourceImage SmallRgb() { return refhost::NoiseImage(kPixelRGB, 8, 3, 2, 7); }
// The two rows reach both forms of the RLE8 encoder: 4 4 4 becomes the encoded run 03 04, while 1
// 2 3, which has no equal neighbours, becomes the absolute run 00 03 01 02 03. The assignment
// leaves exactly six bytes, two rows of three with no padding between them. Changing a value here
// changes the RLE bytes and sizes expected below.
SourceImage SmallIndexed() {
    SourceImage image = refhost::BlankImage(kPixelIndexed, 8, 3, 2);
    const uint8_t indices[] = {1, 2, 3, 4, 4, 4};
    image.pixels.assign(indices, indices + 6);
    return image;
}

// n must not exceed the number of bytes: the end iterator is formed without a clamp.
Bytes Prefix(const Bytes& bytes, size_t n) { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)); }

}  // namespace

TEST_CASE("each depth's file and information headers, byte for byte") {
    struct Case {
        const char* name;
        int32_t depth;
        bool indexed;
        size_t fileBytes;
        const char* headers;  // the first 54 bytes
    };
    // The sizes follow from rows padded to 4 bytes: 8-bit is 54 + 1024 + 2 * 4 = 1086, 16-bit is
    // 54 + 2 * 8 = 70 (6 bytes padded to 8), 24-bit is 54 + 2 * 12 = 78 (9 padded to 12), and
    // 32-bit rows are 12 bytes as they are. The headers repeat these numbers low byte first: 3E 04
    // is 1086, and the pixel offset 36 04 is 1078, just past the palette.
    const Case cases[] = {
        {"8-bit", kDepth8, true, 1086,
         "42 4D 3E 04 00 00 00 00 00 00 36 04 00 00 28 00 00 00 03 00 00 00 02 00 00 00 01 00 08 00 00 00 00 00 08 00 "
         "00 00 12 0B 00 00 12 0B 00 00 00 01 00 00 00 00 00 00"},
        // Sizes patched at the end: 12 encoded bytes (03 04 00 00, 00 03 01 02 03 00 00 01).
        {"8-bit RLE", kDepth8RLE, true, 1090,
         "42 4D 42 04 00 00 00 00 00 00 36 04 00 00 28 00 00 00 03 00 00 00 02 00 00 00 01 00 08 00 01 00 00 00 0C 00 "
         "00 00 12 0B 00 00 12 0B 00 00 00 01 00 00 00 00 00 00"},
        {"16-bit", kDepth16, false, 70,
         "42 4D 46 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 03 00 00 00 02 00 00 00 01 00 10 00 00 00 00 00 10 00 "
         "00 00 12 0B 00 00 12 0B 00 00 00 00 00 00 00 00 00 00"},
        {"24-bit", kDepth24, false, 78,
         "42 4D 4E 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 03 00 00 00 02 00 00 00 01 00 18 00 00 00 00 00 18 00 "
         "00 00 12 0B 00 00 12 0B 00 00 00 00 00 00 00 00 00 00"},
        {"32-bit", kDepth32Alpha, false, 78,
         "42 4D 4E 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 03 00 00 00 02 00 00 00 01 00 20 00 00 00 00 00 18 00 "
         "00 00 12 0B 00 00 12 0B 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        WriterFixture fixture;
        const Bytes bytes = fixture.Write(c.indexed ? SmallIndexed() : SmallRgb(), c.depth);
        CHECK(bytes.size() == c.fileBytes);
        CHECK(testing::Hex(Prefix(bytes, 54)) == c.headers);
        // The stream starts at 14 + 40 + 1024 = 1078. The bottom row, 4 4 4, comes first. The
        // absolute run after it takes five bytes, so a zero pads it to an even position before 00
        // 01, which closes the last row without an end of line of its own.
        if (c.depth == kDepth8RLE)
            CHECK(testing::Hex(Bytes(bytes.begin() + 1078, bytes.end())) == "03 04 00 00 00 03 01 02 03 00 00 01");
    }
}

TEST_CASE("32-bit output with alpha bit fields: a 124-byte header, four masks, sRGB; other depths ignore the option") {
    WriterFixture fixture;
    const SourceImage image = refhost::NoiseImage(kPixelRGBA, 8, 3, 2, 7);
    const Bytes bytes = fixture.WriteAlphaBitFields(image);
    // This has to stop the test on failure, because the slices below count from byte 138 and would
    // leave a shorter file. The last 24 bytes are two rows of three 4-byte pixels.
    REQUIRE(bytes.size() == 14u + 124u + 24u);
    const std::string zeros12 = "00 00 00 00 00 00 00 00 00 00 00 00";
    CHECK(testing::Hex(Prefix(bytes, 138)) ==
          "42 4D A2 00 00 00 00 00 00 00 8A 00 00 00 "                            // file header, pixels at 138
          "7C 00 00 00 03 00 00 00 02 00 00 00 01 00 20 00 03 00 00 00 18 00 00 00 "  // 124 bytes, bit fields
          "12 0B 00 00 12 0B 00 00 00 00 00 00 00 00 00 00 "
          "00 00 FF 00 00 FF 00 00 FF 00 00 00 00 00 00 FF "  // red, green, blue, alpha masks
          "42 47 52 73 " +                                    // sRGB
              zeros12 + " " + zeros12 + " " + zeros12 + " " + zeros12 +  // end points and gamma
              " 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");        // intent; no profile
    // The same pixels as plain 32-bit output, after the longer header.
    const Bytes plain = fixture.Write(image, kDepth32Alpha);
    CHECK(Bytes(bytes.begin() + 138, bytes.end()) == Bytes(plain.begin() + 54, plain.end()));

    // 32-bit output is left out because the option does change the file there. The option is set
    // and the file written step by step, and the result must equal what the fixture's Write gives
    // for the same pixels and depth.
    for (int32_t depth : {kDepth8, kDepth8RLE, kDepth16, kDepth24}) {
        CAPTURE(depth);
        const SourceImage rgb = SmallRgb();
        REQUIRE(fixture.SetOptions(depth, true) == kVekOk);
        fixture.writer->ops->SetPixelSource(fixture.writer.get(), fixture.Source(rgb).get());
        auto file = refhost::MakeMemoryFile();
        REQUIRE(refhost::WriteToMemory(fixture.env, fixture.writer.get(), file) == kVekOk);
        CHECK(file->bytes == fixture.Write(rgb, depth));
    }
}

TEST_CASE("resolutions become pixels per metre, truncated and clamped") {
    struct Case {
        int32_t xDpi, yDpi;
        uint32_t xPerMetre, yPerMetre;
    };
    // The expected values fit a factor of 39.3696 pixels per metre for each dot per inch: 10 gives
    // 393.696, stored as 393, and 25 gives 984.24, stored as 984. The last row depends on that
    // exact factor: 54546747 gives 2147483610.69, just inside the range, whereas 39.37 would
    // already pass 2147483647 and be clamped.
    const Case cases[] = {
        {72, 72, 2834, 2834},  // 2834.61 truncated, not rounded up
        {10, 25, 393, 984},
        {96, 0, 2834, 2834},  // either below 1: the default for both
        {0, 96, 2834, 2834},
        {-300, 300, 2834, 2834},
        {54546748, 1, 0x7FFFFFFF, 39},  // a product past the 32-bit range is clamped
        {INT32_MAX, INT32_MAX, 0x7FFFFFFF, 0x7FFFFFFF},
        {54546747, 1, 2147483610, 39},  // the last value below the clamp
    };
    for (const Case& c : cases) {
        CAPTURE(c.xDpi);
        CAPTURE(c.yDpi);
        WriterFixture fixture;
        SourceImage image = SmallRgb();
        image.xDpi = c.xDpi;
        image.yDpi = c.yDpi;
        const testing::BmpFields fields = testing::ReadFields(fixture.Write(image, kDepth24));
        CHECK(fields.xPerMetre == c.xPerMetre);
        CHECK(fields.yPerMetre == c.yPerMetre);
    }
}

TEST_CASE("the 8-bit palette: the image's own entries, or the 3-3-2 palette") {
    WriterFixture fixture;
    SUBCASE("two entries in use: black and white, then 254 zero entries; colours used 256") {
        SourceImage image = refhost::NoiseImage(kPixelIndexed, 1, 5, 2, 3);
        // The alpha of 255 must not reach the file: the fourth byte of each stored entry is
        // expected to be 0.
        image.palette = {{0, 0, 0, 255}, {255, 255, 255, 255}};
        for (int32_t depth : {kDepth8, kDepth8RLE}) {
            const Bytes bytes = fixture.Write(image, depth);
            CHECK(testing::ReadFields(bytes).coloursUsed == 256);
            CHECK(testing::Hex(Bytes(bytes.begin() + 54, bytes.begin() + 62)) == "00 00 00 00 FF FF FF 00");
            // The 254 unused entries of 4 bytes make 1016 bytes, from 62 up to the pixels at 1078.
            // The table is filled out to 256 entries although the image has two, so the pixels
            // start where they would after a full palette.
            CHECK(Bytes(bytes.begin() + 62, bytes.begin() + 1078) == Bytes(1016, 0));
        }
    }
    SUBCASE("importantCount 0 or 300, or RGB rows: the 3-3-2 palette, colours used 0") {
        struct Case {
            const char* name;
            int32_t kind;
            int32_t importantCount;
        };
        const Case cases[] = {{"indices, 0 in use", kPixelIndexed, 0},
                              {"indices, 300 in use", kPixelIndexed, 300},
                              {"RGB rows announcing two entries", kPixelRGB, 2}};
        for (const Case& c : cases) {
            INFO(std::string(c.name));
            PixelSourceHost& source = fixture.Source(refhost::NoiseImage(c.kind, 8, 4, 2, 9));
            // The hook edits what the source announces and leaves its pixels alone. Two entries
            // are announced whenever importantCount is positive, so 300 claims more than the
            // palette holds. The lambda refers to c, so the write has to happen within this
            // iteration.
            source.editInfo = [&](PixelImageInfo& info) {
                info.format.importantCount = c.importantCount;
                info.format.entryCount = c.importantCount > 0 ? 2 : 0;
            };
            const Bytes bytes = fixture.Write(source, kDepth8);
            CHECK(testing::ReadFields(bytes).coloursUsed == 0);
            // Entries are compared in stored order, so the first member of Rgba holds blue and the
            // third red. Index 0xE0 is 111 000 00 in binary, full red alone, hence {0, 0, 255}.
            // Index 0x49 is 010 010 01: red 2 and green 2 give 73, blue 1 gives 85.
            CHECK(testing::PaletteEntry(bytes, 0xFF) == refhost::Rgba{255, 255, 255, 0});
            CHECK(testing::PaletteEntry(bytes, 0xE0) == refhost::Rgba{0, 0, 255, 0});
            CHECK(testing::PaletteEntry(bytes, 0x49) == refhost::Rgba{85, 73, 73, 0});
            // The loop takes its expected values from the palette functions themselves, so it
            // would miss a mistake in them; the literal entries above and the table of levels in
            // the next test pin those down.
            for (uint32_t i = 0; i < 256; ++i) {
                CAPTURE(i);
                CHECK(testing::PaletteEntry(bytes, i) ==
                      refhost::Rgba{bmp::Blue332(i), bmp::Green332(i), bmp::Red332(i), 0});
            }
        }
    }
}

TEST_CASE("the 3-3-2 levels") {
    // These are v * 255 / 7 rounded to the nearest integer: 2 gives 72.86 and so 73, where
    // truncation would give 72. The four levels below are exact multiples of 85.
    const uint8_t levels3[] = {0, 36, 73, 109, 146, 182, 219, 255};
    const uint8_t levels2[] = {0, 85, 170, 255};
    for (uint32_t v = 0; v < 8; ++v) CHECK(bmp::Level3(v) == levels3[v]);
    for (uint32_t v = 0; v < 4; ++v) CHECK(bmp::Level2(v) == levels2[v]);
}

TEST_CASE("the stored layout is checked against the 32-bit position range, dividing before multiplying") {
    using bmp::LayoutRefusal;
    // `start` is the stream position at which the file begins, and it counts against the range:
    // 2147418166 + 65481 is exactly INT32_MAX and fits, one more does not. One row of 0x20000000
    // 32-bit pixels is 2^31 bytes, too long by itself. With 8-bit output the headers and palette
    // take 1078 bytes, more than the 1000 left in that case.
    struct Case {
        const char* name;
        int32_t depth, width, height, start;
        LayoutRefusal want;
    };
    // 24-bit rows of width 21845 are 65536 bytes; 32767 of them and the
    // headers end 54 + 32767 * 65536 = 2147418166 bytes in.
    const Case cases[] = {
        {"fits", kDepth24, 21845, 32767, 0, LayoutRefusal::kNone},
        {"fits, starting up to its last byte", kDepth24, 21845, 32767, 65481, LayoutRefusal::kNone},
        {"one byte more", kDepth24, 21845, 32767, 65482, LayoutRefusal::kBeyondStreamRange},
        {"one row more", kDepth24, 21845, 32768, 0, LayoutRefusal::kBeyondStreamRange},
        {"rows whose product overflows 64 bits", kDepth32Alpha, INT32_MAX, INT32_MAX, 0,
         LayoutRefusal::kBeyondStreamRange},
        {"one row longer than the range", kDepth32Alpha, 0x20000000, 1, 0, LayoutRefusal::kBeyondStreamRange},
        {"headers alone past the range", kDepth8, 1, 1, INT32_MAX - 1000, LayoutRefusal::kBeyondStreamRange},
        {"width 0", kDepth24, 0, 5, 0, LayoutRefusal::kEmptyOrNegative},
        {"height 0", kDepth32Alpha, 5, 0, 0, LayoutRefusal::kEmptyOrNegative},
        {"negative width", kDepth24, -1, 5, 0, LayoutRefusal::kEmptyOrNegative},
        {"negative height", kDepth16, 5, -1, 0, LayoutRefusal::kEmptyOrNegative},
        {"RLE8 width 65535", kDepth8RLE, 65535, 1, 0, LayoutRefusal::kNone},
        {"RLE8 width 65536", kDepth8RLE, 65536, 1, 0, LayoutRefusal::kRleDimensions},
        {"RLE8 height 65536", kDepth8RLE, 1, 65536, 0, LayoutRefusal::kRleDimensions},
        {"RLE8 height 0", kDepth8RLE, 4, 0, 0, LayoutRefusal::kEmptyOrNegative},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        bmp::StoredLayout layout{};
        CHECK(bmp::ComputeStoredLayout({c.depth, false}, c.width, c.height, c.start, &layout) == c.want);
        // The sum is made in 64 bits so that the check cannot overflow on the very values it is
        // meant to catch. The layout is examined only for accepted cases.
        if (c.want == LayoutRefusal::kNone) CHECK(int64_t{layout.start} + layout.fileSize <= INT32_MAX);
    }
    bmp::StoredLayout layout{};
    REQUIRE(bmp::ComputeStoredLayout({kDepth24, false}, 21845, 32767, 0, &layout) == LayoutRefusal::kNone);
    CHECK(layout.fileSize == 2147418166);
    // Rows are stored bottom up, so row 0, the top one, comes last in the file and row 32766
    // directly follows the 54 header bytes. The expected position, 2147352630, still fits the int
    // arithmetic used here.
    CHECK(bmp::StoredRowPosition(layout, 0) == 54 + 32766 * 65536);
    CHECK(bmp::StoredRowPosition(layout, 32766) == 54);
}

TEST_CASE("an image whose file would pass the position range is refused before a byte is written") {
    struct Case {
        const char* name;
        int32_t depth, width, height, startAt;
    };
    // The start positions leave too little room by a small margin: the 16-bit file needs 54 + 2 *
    // 8 = 70 bytes where 60 remain, and the 8-bit headers and palette need 1078 where 1000 remain.
    const Case cases[] = {
        {"24-bit, 65536 x 65536", kDepth24, 65536, 65536, 0},
        {"32-bit rows overflowing 64 bits", kDepth32Alpha, INT32_MAX, INT32_MAX, 0},
        {"16-bit, starting too close to the end", kDepth16, 3, 2, INT32_MAX - 60},
        {"8-bit, whose palette alone would not fit", kDepth8, 1, 1, INT32_MAX - 1000},
        {"RLE8 wider than 65535", kDepth8RLE, 65536, 1, 0},
        {"negative height", kDepth24, 3, -2, 0},
        // What the module writes it must read: a BMP of no pixels is not one.
        {"0 wide", kDepth24, 0, 2, 0},
        {"0 high, 8-bit", kDepth8, 3, 0, 0},
        {"0 high, 32-bit", kDepth32Alpha, 3, 0, 0},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        WriterFixture fixture;
        PixelSourceHost& source = fixture.Source(SmallRgb());
        // Only the announced size changes; the source still holds 3 x 2 pixels. That lets huge and
        // negative sizes be tested without allocating them, and it works because the refusal comes
        // before any row is read.
        source.editInfo = [&](PixelImageInfo& info) {
            info.width = c.width;
            info.height = c.height;
        };
        // It starts as success, so the check below passes only if the write really reports the
        // error.
        VekResult result = kVekOk;
        const Bytes bytes = fixture.Write(source, c.depth, &result, c.startAt);
        CHECK(result == kErrGeneric);
        CHECK(bytes.empty());
        CHECK(source.callsMade == 2);  // refused at BeginImage; no row was asked for
    }
}
