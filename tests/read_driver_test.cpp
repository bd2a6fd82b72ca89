// ReadImage through the exported entries, as a host drives it: what is
// offered and announced, the rows in each kind and order, refused answers,
// receptor and host failures at every call, and the instance fields that
// belong to the writer left alone.
#include "frame/codec_instance.h"
#include "refhost/read_bmp.h"
#include "refhost/stream_host.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/module_fixture.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using fixtures::BmpFields;
using fixtures::Bytes;
using refhost::HostOp;
using refhost::ReceptorCall;
using refhost::ReceptorPlan;
using testing::CheckBalanced;
using testing::HostSession;

namespace {

std::vector<fixtures::Rgb> Gray(uint32_t entries) {
    std::vector<fixtures::Rgb> palette;
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t v = static_cast<uint8_t>(i * 255 / (entries - 1));
        palette.push_back({v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2)});
    }
    return palette;
}

// An 8-bit file of 3 rows of 2 pixels: stored rows (bottom row first) hold
// indices {0,1}, {2,3}, {4,5}, with junk in the padding.
Bytes ThreeRows8(int32_t height = 3) {
    BmpFields bmpFields;
    bmpFields.width = 2;
    bmpFields.height = height;
    bmpFields.bitsPerPixel = 8;
    bmpFields.palette = Gray(256);
    bmpFields.pixels = {0, 1, 0xEE, 0xEE, 2, 3, 0xEE, 0xEE, 4, 5, 0xEE, 0xEE};
    return fixtures::BuildBmp(bmpFields);
}

refhost::ReadOutcome Read(HostSession& session, const Bytes& file, const ReceptorPlan& plan = {}) {
    return refhost::ReadBmp(session.env, refhost::MakeMemoryFile(file), plan);
}

std::string Hex(const uint8_t* data, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 15];
    }
    return text;
}
std::string Hex(const Bytes& bytes) { return Hex(bytes.data(), bytes.size()); }

}  // namespace

TEST_CASE("the offer follows the bit count, the size and the stored row order") {
    struct Row {
        uint16_t bits;
        int32_t height;
        uint32_t headerSize;
        std::vector<int32_t> kinds;
        int32_t order;
        uint32_t compression = 0;
        std::vector<uint32_t> heldMasks = {};
    };
    const std::vector<int32_t> rgba = {kPixelRGBA, kPixelRGB};
    const std::vector<int32_t> rgbThenRgba = {kPixelRGB, kPixelRGBA};  // 24 bits: RGBA with alpha 255 second
    // Palette images: indices first, then RGB, then RGBA with alpha 255.
    const std::vector<int32_t> palette = {kPixelIndexed, kPixelRGB, kPixelRGBA};
    const std::vector<uint32_t> noAlpha = {0xFF0000, 0xFF00, 0xFF, 0};
    const Row rows[] = {
        {1, 2, 40, palette, kRowsBottomUp},     {4, -2, 40, palette, kRowsTopDown},
        {8, 2, 12, palette, kRowsBottomUp},     {16, 2, 40, {kPixelRGB}, kRowsBottomUp},
        {24, -2, 40, rgbThenRgba, kRowsTopDown},               {32, 2, 40, rgba, kRowsBottomUp},
        // An alpha mask held in the header decides; without one, the 40-byte rules.
        {8, -2, 124, palette, kRowsTopDown},
        {16, 2, 108, rgba, kRowsBottomUp, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}},
        {16, 2, 124, {kPixelRGB}, kRowsBottomUp, 3, {0xF800, 0x07E0, 0x001F, 0}},
        {16, 2, 124, {kPixelRGB}, kRowsBottomUp, 0, {0, 0, 0, 0xFF000000}},  // alpha outside the pixel
        {32, 2, 124, {kPixelRGB}, kRowsBottomUp, 3, noAlpha},
        {32, 2, 56, {kPixelRGB}, kRowsBottomUp, 0, noAlpha},
        {32, 2, 52, rgba, kRowsBottomUp, 3, {0xFF0000, 0xFF00, 0xFF}},
        {24, 2, 124, rgbThenRgba, kRowsBottomUp, 0, {0, 0, 0, 0xFF000000}},
        {32, -2, 64, rgba, kRowsTopDown},
        {8, 2, 16, palette, kRowsBottomUp},
    };
    for (const Row& row : rows) {
        CAPTURE(row.bits);
        CAPTURE(row.height);
        CAPTURE(row.headerSize);
        HostSession session;
        BmpFields bmpFields;
        bmpFields.headerSize = row.headerSize;
        bmpFields.compression = row.compression;
        bmpFields.headerMasks = row.heldMasks;
        bmpFields.width = 3;
        bmpFields.height = row.height;
        bmpFields.bitsPerPixel = row.bits;
        if (row.bits <= 8) bmpFields.palette = Gray(1u << row.bits);
        bmpFields.pixels.assign(2 * fixtures::StoredRowBytes(3, row.bits), 0);
        auto outcome = Read(session, fixtures::BuildBmp(bmpFields));
        CHECK(outcome.result == kVekOk);
        CHECK(outcome.receptor->offeredKinds() == row.kinds);
        REQUIRE(outcome.receptor->offeredSizes().size() == 1);
        CHECK(outcome.receptor->offeredSizes()[0].height == 2);
        CHECK(outcome.receptor->offeredSizes()[0].width == 3);
        CHECK(outcome.receptor->offeredOrders() == std::vector<int32_t>{row.order});
        CHECK(outcome.receptor->offeredReserved() == 0);
        CheckBalanced(session.env);
    }
}

TEST_CASE("an 8-bit bottom-up file: stored rows delivered as indices 2, 1, 0 without their padding junk") {
    HostSession session;
    ReceptorPlan plan;
    plan.preferKind = kPixelIndexed;
    auto outcome = Read(session, ThreeRows8(), plan);
    REQUIRE(outcome.result == kVekOk);
    CHECK(outcome.receptor->rowIndices() == std::vector<int32_t>{2, 1, 0});
    const PixelImageInfo& info = *outcome.receptor->announced();
    CHECK(info.pixelRowBytes == 4);
    CHECK(info.format.componentBits == 8);
    CHECK(info.format.entryCount == 256);
    CHECK(info.format.importantCount == 256);
    CHECK(info.format.palette[255].red == 0xFFFF);
    CHECK(Hex(outcome.image.pixels) == "040502030001");
    CHECK(outcome.receptor->ended());
    CheckBalanced(session.env);
}

TEST_CASE("indexed files delivered as RGB through the palette, padding zero") {
    HostSession session;
    ReceptorPlan plan;
    plan.preferKind = kPixelRGB;
    auto outcome = Read(session, ThreeRows8(-3), plan);  // top-down: first stored row is row 0
    REQUIRE(outcome.result == kVekOk);
    CHECK(outcome.receptor->rowIndices() == std::vector<int32_t>{0, 1, 2});
    CHECK(outcome.receptor->announced()->pixelRowBytes == 8);
    // Entries 0..5 of the gray ramp: (v, 255 - v, v / 2) with v = i.
    CHECK(Hex(outcome.image.row(0), 6) == "00ff0001fe00");
    CHECK(Hex(outcome.image.row(2), 6) == "04fb0205fa02");
    CHECK(outcome.image.palette.size() == 768);
    CheckBalanced(session.env);
}

TEST_CASE("rows of every depth reach the receptor with the right pixels") {
    struct Row {
        const char* name;
        BmpFields bmpFields;
        int32_t kind;
        std::string top;  // hex of row 0 as assembled
    };
    BmpFields one;
    one.width = 10;
    one.height = 1;
    one.bitsPerPixel = 1;
    one.palette = {{0, 0, 0}, {255, 255, 255}};
    one.pixels = {0xA0, 0x7F, 0, 0};  // junk in the 6 bits past pixel 9 and in the padding
    BmpFields two = one;
    two.width = 5;
    two.bitsPerPixel = 2;
    two.palette = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    two.pixels = {0x1B, 0xFF, 0, 0};  // indices 0 1 2 3 3, junk after
    BmpFields four = two;
    four.width = 3;
    four.bitsPerPixel = 4;
    four.palette = Gray(16);
    four.pixels = {0x0F, 0x1E, 0, 0};  // indices 0 15 1, junk low nibble
    BmpFields rgb16;
    rgb16.width = 2;
    rgb16.bitsPerPixel = 16;
    rgb16.pixels = {0xFF, 0x7F, 0x21, 0x04};  // 5-5-5 white, (8, 8, 8)
    BmpFields rgb565 = rgb16;
    rgb565.compression = 3;
    rgb565.masks = {0xF800, 0x07E0, 0x001F};
    rgb565.pixels = {0xE0, 0x07, 0x00, 0xF8};  // green, red
    BmpFields rgb24;
    rgb24.width = 1;
    rgb24.pixels = {1, 2, 3, 0};
    BmpFields rgb32;
    rgb32.width = 1;
    rgb32.bitsPerPixel = 32;
    rgb32.pixels = {0x33, 0x22, 0x11, 0x80};
    BmpFields wide32 = rgb32;
    wide32.compression = 3;
    wide32.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};  // 10 bits each: the top 8 count
    wide32.pixels = {0xFF, 0x03, 0x00, 0x20};              // red 0x200, green 0, blue 0x3FF
    BmpFields argb1555 = rgb16;  // a 108-byte header with the alpha mask
    argb1555.headerSize = 108;
    argb1555.compression = 3;
    argb1555.headerMasks = {0x7C00, 0x03E0, 0x001F, 0x8000};
    argb1555.pixels = {0xFF, 0x7F, 0x21, 0x84};  // white, transparent; (8, 8, 8), opaque
    BmpFields argb4444 = rgb16;  // alpha bit fields: four masks after a 40-byte header
    argb4444.compression = 6;
    argb4444.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
    argb4444.pixels = {0x23, 0x71, 0x0F, 0xF0};  // (17, 34, 51, 119); blue, opaque
    BmpFields bgra = rgb32;  // alpha in the low byte, the masks held in a 56-byte header
    bgra.headerSize = 56;
    bgra.compression = 3;
    bgra.headerMasks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};
    BmpFields noAlpha32 = rgb32;  // a 124-byte header that says: no alpha
    noAlpha32.headerSize = 124;
    noAlpha32.headerMasks = {0, 0, 0, 0};
    BmpFields os2 = four;  // 4-byte palette entries
    os2.headerSize = 64;
    BmpFields os2Short = os2;
    os2Short.headerSize = 24;
    const Row rows[] = {
        {"1-bit indexed", one, kPixelIndexed, "a040"},
        {"1-bit RGB", one, kPixelRGB, "ffffff000000ffffff000000000000000000000000000000000000ffffff"},
        {"2-bit indexed", two, kPixelIndexed, "1bc0"},
        {"2-bit RGB", two, kPixelRGB, "010101020202030303040404040404"},
        {"4-bit indexed", four, kPixelIndexed, "0f10"},
        {"4-bit RGB", four, kPixelRGB, "00ff00ff007f11ee08"},
        {"4-bit RGBA", four, kPixelRGBA, "00ff00ffff007fff11ee08ff"},
        {"1-bit RGBA", one, kPixelRGBA,
         "ffffffff000000ffffffffff000000ff000000ff000000ff000000ff000000ff000000ffffffffff"},
        {"16-bit 5-5-5", rgb16, kPixelRGB, "ffffff080808"},
        {"16-bit 5-6-5 fields", rgb565, kPixelRGB, "00ff00ff0000"},
        {"24-bit", rgb24, kPixelRGB, "030201"},
        {"24-bit RGBA", rgb24, kPixelRGBA, "030201ff"},
        {"32-bit RGBA", rgb32, kPixelRGBA, "11223380"},
        {"32-bit RGB", rgb32, kPixelRGB, "112233"},
        {"32-bit 10-10-10 fields: the top byte is red's, no alpha", wide32, kPixelRGB, "8000ff"},
        {"16-bit 1-5-5-5 RGBA", argb1555, kPixelRGBA, "ffffff00080808ff"},
        {"16-bit 1-5-5-5 RGB", argb1555, kPixelRGB, "ffffff080808"},
        {"16-bit 4-4-4-4 RGBA", argb4444, kPixelRGBA, "112233770000ffff"},
        {"32-bit alpha in the low byte", bgra, kPixelRGBA, "22118033"},
        {"32-bit without alpha", noAlpha32, kPixelRGB, "112233"},
        {"OS/2 4-bit RGB", os2, kPixelRGB, "00ff00ff007f11ee08"},
        {"OS/2 24 bytes, 4-bit RGB", os2Short, kPixelRGB, "00ff00ff007f11ee08"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        HostSession session;
        ReceptorPlan plan;
        plan.preferKind = row.kind;
        auto outcome = Read(session, fixtures::BuildBmp(row.bmpFields), plan);
        REQUIRE(outcome.result == kVekOk);
        CHECK(outcome.image.kind == row.kind);
        CHECK(Hex(outcome.image.row(0), outcome.image.rowBytes()) == row.top);
        CheckBalanced(session.env);  // the receptor checked every padding byte and bit
    }
}

TEST_CASE("a 32-bit file whose fourth bytes are zero arrives with alpha 0") {
    HostSession session;
    BmpFields bmpFields;
    bmpFields.width = 2;
    bmpFields.bitsPerPixel = 32;
    bmpFields.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    auto outcome = Read(session, fixtures::BuildBmp(bmpFields));
    REQUIRE(outcome.result == kVekOk);
    CHECK(Hex(outcome.image.pixels) == "0302010006050400");
    CheckBalanced(session.env);
}

TEST_CASE("zero rows: NegotiateFormat, BeginImage, EndImage and success") {
    for (uint32_t headerSize : {40u, 12u}) {
        CAPTURE(headerSize);
        HostSession session;
        BmpFields bmpFields;
        bmpFields.headerSize = headerSize;
        bmpFields.width = 4;
        bmpFields.height = 0;
        auto outcome = Read(session, fixtures::BuildBmp(bmpFields));
        CHECK(outcome.result == kVekOk);
        CHECK(outcome.receptor->rowsReceived() == 0);
        CHECK(outcome.receptor->ended());
        CheckBalanced(session.env);
    }
}

TEST_CASE("resolutions: 72 dpi unless both are given") {
    struct Row {
        int32_t x, y, wantX, wantY;
    };
    for (const Row& row : {Row{3780, 0, 72, 72}, Row{3780, 3780, 96, 96}, Row{2835, 3780, 72, 96}, Row{19, 3780, 72, 72},
                           Row{20, 20, 1, 1}}) {
        HostSession session;
        BmpFields bmpFields;
        bmpFields.xPixelsPerMetre = row.x;
        bmpFields.yPixelsPerMetre = row.y;
        bmpFields.pixels = {1, 2, 3, 0};
        auto outcome = Read(session, fixtures::BuildBmp(bmpFields));
        REQUIRE(outcome.result == kVekOk);
        CHECK(outcome.receptor->announced()->xDpi == row.wantX);
        CHECK(outcome.receptor->announced()->yDpi == row.wantY);
    }
}

TEST_CASE("RGBA is refused for pixels without alpha") {
    BmpFields noAlpha32;  // a 124-byte header whose alpha mask is 0
    noAlpha32.headerSize = 124;
    noAlpha32.bitsPerPixel = 32;
    noAlpha32.pixels = {1, 2, 3, 4};
    BmpFields rgb16 = noAlpha32;  // 16 bits with no alpha mask
    rgb16.bitsPerPixel = 16;
    rgb16.headerSize = 40;
    for (const BmpFields& bmpFields : {noAlpha32, rgb16}) {
        CAPTURE(bmpFields.bitsPerPixel);
        HostSession session;
        ReceptorPlan plan;
        plan.answerKind = kPixelRGBA;
        auto outcome = Read(session, fixtures::BuildBmp(bmpFields), plan);
        CHECK(outcome.result == kErrGeneric);
        CHECK_FALSE(outcome.receptor->announced().has_value());
        CheckBalanced(session.env);
    }
}

TEST_CASE("a receptor answer that was not offered is refused before BeginImage") {
    struct Row {
        const char* name;
        ReceptorPlan plan;
    };
    ReceptorPlan indexedOn24, orderFlipped, taller, wider;
    indexedOn24.answerKind = kPixelIndexed;  // rows of 1 byte a pixel for a 24-bit file
    orderFlipped.answerOrder = kRowsTopDown;
    taller.answerSize = PixelSize{3, 2};
    wider.answerSize = PixelSize{2, 3};
    for (const Row& row : {Row{"kind not offered", indexedOn24}, Row{"order not offered", orderFlipped},
                           Row{"taller size", taller}, Row{"wider size", wider}}) {
        CAPTURE(row.name);
        HostSession session;
        BmpFields bmpFields;
        bmpFields.width = 2;
        bmpFields.height = 2;
        bmpFields.pixels.assign(16, 7);
        auto outcome = Read(session, fixtures::BuildBmp(bmpFields), row.plan);
        CHECK(outcome.result == kErrGeneric);
        CHECK_FALSE(outcome.receptor->announced().has_value());
        CheckBalanced(session.env);
    }
}

TEST_CASE("receptor failures end the read with the right code and no further call") {
    struct Row {
        ReceptorCall call;
        uint32_t row;
        VekResult want;
    };
    const VekResult code = static_cast<VekResult>(0x80049999u);
    // Stored rows of 2 indices are copied and cleared past them; rows of 4
    // end at their last pixel and go to the receptor as stored, a block of
    // them at a time.
    for (const std::pair<bool, int32_t>& file : {std::pair{false, 2}, std::pair{false, 4}, std::pair{true, 2}}) {
        const bool rle = file.first;
        const int32_t width = file.second;
        for (const Row& row : {Row{ReceptorCall::kNegotiateFormat, 1, kErrGeneric}, Row{ReceptorCall::kBeginImage, 1, code},
                               Row{ReceptorCall::kPutRow, 1, code}, Row{ReceptorCall::kPutRow, 2, code},
                               Row{ReceptorCall::kPutRow, 3, code}, Row{ReceptorCall::kEndImage, 1, code}}) {
            CAPTURE(rle);
            CAPTURE(width);
            CAPTURE(static_cast<int>(row.call));
            CAPTURE(row.row);
            HostSession session;
            ReceptorPlan plan;
            plan.failAt = row.call;
            plan.failAtRow = row.row;
            plan.failCode = code;
            BmpFields bmpFields;
            bmpFields.width = width;
            bmpFields.height = 3;
            bmpFields.bitsPerPixel = 8;
            bmpFields.palette = Gray(256);
            bmpFields.pixels.assign(12, 1);
            if (rle) {
                bmpFields.compression = 1;
                // A row, then a move of two rows (failures inside a move count too).
                bmpFields.pixels = {2, 9, 0, 0, 0, 2, 0, 2, 0, 1};
            }
            auto outcome = Read(session, fixtures::BuildBmp(bmpFields), plan);
            CHECK(outcome.result == row.want);
            CHECK_FALSE(outcome.receptor->ended());
            CheckBalanced(session.env);  // a call after the failure would be misuse
        }
    }
}

// An RLE8 file of 4 x 2 pixels, a gap between its palette of 16 and its
// data: read as the file header, the header size, the rest of the header,
// the palette, then the stream.
BmpFields GapRle8() {
    BmpFields rleFile;
    rleFile.width = 4;
    rleFile.height = 2;
    rleFile.bitsPerPixel = 8;
    rleFile.compression = 1;
    rleFile.palette = Gray(16);
    rleFile.colorsUsed = 16;
    rleFile.gap = 8;
    rleFile.pixels = {4, 1, 0, 0, 4, 2, 0, 1};
    return rleFile;
}

TEST_CASE("every host call failing, and every read coming up short, is reported and leaves nothing held") {
    const VekResult code = static_cast<VekResult>(0x80047777u);
    const BmpFields rleFile = GapRle8();
    BmpFields plain;
    plain.width = 2;
    plain.height = 2;
    plain.colorsUsed = 3;  // a colour table to skip
    plain.palette = Gray(3);
    plain.pixelOffset = 0;
    plain.pixels.assign(16, 3);
    BmpFields offsetGap;  // the pixel-data offset past the palette: a peek finds the rows
    offsetGap.width = 3;
    offsetGap.height = 2;
    offsetGap.bitsPerPixel = 8;
    offsetGap.palette = Gray(256);
    offsetGap.gap = 100;
    offsetGap.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    for (const Bytes& file :
         {fixtures::BuildBmp(rleFile), fixtures::BuildBmp(plain), ThreeRows8(), fixtures::BuildBmp(offsetGap)}) {
        // Count each operation's calls in a clean read first.
        uint64_t calls[static_cast<size_t>(HostOp::Count)] = {};
        Bytes cleanPixels;
        {
            HostSession session;
            auto clean = Read(session, file);
            REQUIRE(clean.result == kVekOk);
            cleanPixels = clean.image.pixels;
            for (size_t op = 0; op < static_cast<size_t>(HostOp::Count); ++op)
                calls[op] = session.env.faults().Calls(static_cast<HostOp>(op));
            CheckBalanced(session.env);
        }
        for (HostOp op : {HostOp::CreateHostObject, HostOp::LookupFormat, HostOp::CreateSourceStream, HostOp::Open,
                          HostOp::Read, HostOp::Peek, HostOp::GetPosition, HostOp::SetPosition}) {
            for (uint64_t n = 1; n <= calls[static_cast<size_t>(op)]; ++n) {
                CAPTURE(refhost::HostOpName(op));
                CAPTURE(n);
                HostSession session;
                session.env.faults().FailAt(op, n, code);
                auto outcome = Read(session, file);
                CHECK(outcome.result != kVekOk);
                CHECK_FALSE(outcome.receptor->ended());
                CheckBalanced(session.env);
                if (op == HostOp::Read || op == HostOp::Peek) {
                    // A short read or peek fails the read, or (an RLE block,
                    // a read of nothing, a peek a read confirms) changes
                    // nothing: never other pixels.
                    HostSession shortSession;
                    shortSession.env.faults().ShortAt(op, n, op == HostOp::Read ? 1 : 0);
                    auto shortened = Read(shortSession, file);
                    if (shortened.result == kVekOk) CHECK(shortened.image.pixels == cleanPixels);
                    else CHECK_FALSE(shortened.receptor->ended());
                    CheckBalanced(shortSession.env);
                }
                if (op == HostOp::Read) {
                    // A read that fails after delivering what it was asked
                    // for fails the read all the same.
                    HostSession failing;
                    failing.env.faults().FailAfter(op, n, UINT32_MAX, code);
                    auto failed = Read(failing, file);
                    CHECK(failed.result != kVekOk);
                    CHECK_FALSE(failed.receptor->ended());
                    CheckBalanced(failing.env);
                }
            }
        }
    }
}

// 24-bit rows of 100 pixels (300 bytes): 64 rows to a block.
Bytes Rows24(int32_t height) {
    BmpFields bmpFields;
    bmpFields.width = 100;
    bmpFields.height = height;
    bmpFields.pixels.assign(static_cast<size_t>(height) * 300, 9);
    return fixtures::BuildBmp(bmpFields);
}

TEST_CASE("a host failure in the headers or the RLE data is passed on; a short or failed row read is kErrGeneric") {
    const VekResult code = static_cast<VekResult>(0x80047777u);
    HostSession first;
    first.env.faults().FailAt(HostOp::Read, 1, code);
    CHECK(Read(first, ThreeRows8()).result == code);
    CheckBalanced(first.env);
    // Reads: file header, header size, rest of the header, palette, then
    // blocks of 64 rows: the third block's read fails after 128 rows.
    HostSession rows;
    rows.env.faults().FailAt(HostOp::Read, 7, code);
    auto outcome = Read(rows, Rows24(150));
    CHECK(outcome.result == kErrGeneric);
    CHECK(outcome.receptor->rowsReceived() == 128);
    CHECK_FALSE(outcome.receptor->ended());
    CheckBalanced(rows.env);
    // The RLE stream's read, the fifth, fails though it delivered the whole
    // stream: its code ends the read.
    const Bytes rle = fixtures::BuildBmp(GapRle8());
    for (int32_t kind : {static_cast<int32_t>(kPixelIndexed), static_cast<int32_t>(kPixelRGB)}) {
        HostSession rleRead;
        rleRead.env.faults().FailAfter(HostOp::Read, 5, UINT32_MAX, code);
        ReceptorPlan plan;
        plan.preferKind = kind;
        auto failed = Read(rleRead, rle, plan);
        CHECK(failed.result == code);
        CHECK_FALSE(failed.receptor->ended());
        CheckBalanced(rleRead.env);
    }
}

TEST_CASE("a file cut short delivers every whole row before the cut, then fails without EndImage") {
    const Bytes whole = Rows24(150);
    const size_t pixelStart = whole.size() - 150 * 300;
    // Cuts inside the first row, on a row edge inside a block, inside the
    // second block, and inside the last row.
    for (size_t cut : {size_t{150}, size_t{5 * 300}, size_t{70 * 300 + 1}, size_t{150 * 300 - 1}}) {
        CAPTURE(cut);
        HostSession session;
        const Bytes file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(pixelStart + cut));
        auto outcome = Read(session, file);
        CHECK(outcome.result == kErrGeneric);
        CHECK(outcome.receptor->rowsReceived() == static_cast<int64_t>(cut / 300));
        CHECK_FALSE(outcome.receptor->ended());
        CheckBalanced(session.env);
    }
}

TEST_CASE("only the last row may lack its padding; a row short of a pixel byte fails without EndImage") {
    struct Row {
        const char* name;
        int32_t width, height;
        uint16_t bits;
        size_t cut;  // bytes cut from the end of the file
        int64_t rows;  // delivered
        bool decodes;
    };
    const Row rows[] = {
        {"8 bits, one of two padding bytes missing", 2, 3, 8, 1, 3, true},
        {"8 bits, both padding bytes missing", 2, 3, 8, 2, 3, true},
        {"8 bits, a pixel byte missing", 2, 3, 8, 3, 2, false},
        {"1 bit, the padding missing", 9, 2, 1, 2, 2, true},
        {"1 bit, the byte of the ninth pixel missing", 9, 2, 1, 3, 1, false},
        // Rows larger than a read block: the first read in growing pieces,
        // a later one whole.
        {"a large single row without its padding", 30001, 1, 24, 1, 1, true},
        {"a large single row short of a pixel byte", 30001, 1, 24, 2, 0, false},
        {"a large last row without its padding", 30001, 2, 24, 1, 2, true},
        {"a large last row short of a pixel byte", 30001, 2, 24, 2, 1, false},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        BmpFields bmpFields;
        bmpFields.width = row.width;
        bmpFields.height = row.height;
        bmpFields.bitsPerPixel = row.bits;
        if (row.bits <= 8) bmpFields.palette = Gray(1u << row.bits);
        const size_t rowBytes = fixtures::StoredRowBytes(row.width, row.bits);
        for (size_t i = 0; i < rowBytes * static_cast<size_t>(row.height); ++i)
            bmpFields.pixels.push_back(i % rowBytes < (size_t{row.bits} * static_cast<size_t>(row.width) + 7) / 8
                                           ? static_cast<uint8_t>(i * 7)
                                           : 0);
        Bytes file = fixtures::BuildBmp(bmpFields);
        file.resize(file.size() - row.cut);
        HostSession session;
        auto outcome = Read(session, file);
        CHECK(outcome.result == (row.decodes ? kVekOk : kErrGeneric));
        CHECK(outcome.receptor->rowsReceived() == row.rows);
        CHECK(outcome.receptor->ended() == row.decodes);
        if (row.decodes) {
            // The whole file decodes to the same pixels.
            HostSession whole;
            CHECK(Read(whole, fixtures::BuildBmp(bmpFields)).image.pixels == outcome.image.pixels);
        }
        CheckBalanced(session.env);  // the receptor checked the padding too
    }

    // A read that comes short in the padding of a row before the last is no
    // end of the file: the reader fails there. The rows come in one block,
    // after the file header, the header size, the rest of the header and
    // the palette.
    HostSession shortRead;
    shortRead.env.faults().ShortAt(HostOp::Read, 5, 4 + 2);  // row 0, and row 1 without its padding
    auto outcome = Read(shortRead, ThreeRows8());
    CHECK(outcome.result == kErrGeneric);
    CHECK(outcome.receptor->rowsReceived() == 1);
    CheckBalanced(shortRead.env);
}

TEST_CASE("the stream request, the receptor id check, and two reads on one instance") {
    HostSession session;
    auto& env = session.env;
    auto& receptor = env.Make<refhost::PixelReceptorHost>();
    {
        refhost::Instance instance(env);
        REQUIRE(instance.initResult() == kVekOk);
        auto reader = instance.Get<IVekReader>(kIidVekReader);
        REQUIRE(reader);
        REQUIRE(reader->ops->SetReadSource(reader.get(), env.AddMemorySource(refhost::MakeMemoryFile(ThreeRows8()))) ==
                kVekOk);

        CHECK(reader->ops->ReadImage(reader.get(), receptor.get(), &kIidVekReader) == kErrGeneric);
        CHECK(reader->ops->ReadImage(reader.get(), nullptr, &kIidVekReceptorPixels) == kErrGeneric);
        CHECK(reader->ops->ReadImage(reader.get(), receptor.get(), nullptr) == kErrGeneric);
        CHECK(env.faults().Calls(HostOp::CreateHostObject) == 0);

        for (int pass = 0; pass < 2; ++pass) {
            auto& each = env.Make<refhost::PixelReceptorHost>();
            CHECK(reader->ops->ReadImage(reader.get(), each.get(), &kIidVekReceptorPixels) == kVekOk);
            CHECK(each.ended());
        }
    }
    REQUIRE(env.lastStreamRequest().has_value());
    const StreamRequest& request = *env.lastStreamRequest();
    CHECK(request.formatCode == env.bmpFormatCode());
    CHECK(request.values[0] == 0);
    CHECK(request.values[1] == 1);
    CHECK(request.values[2] == -1);
    CHECK(request.values[3] == 2);
    CheckBalanced(env);
}

TEST_CASE("RLE through the module: indexed, RGB and RGBA rows, every row delivered") {
    BmpFields bmpFields;
    bmpFields.width = 3;
    bmpFields.height = 3;
    bmpFields.bitsPerPixel = 8;
    bmpFields.compression = 1;
    bmpFields.palette = Gray(256);
    // Bottom row 5 5 5; then a move to column 1 one row on; pixel 7; end.
    bmpFields.pixels = {3, 5, 0, 0, 0, 2, 1, 1, 1, 7, 0, 1};
    for (int32_t kind : {kPixelIndexed, kPixelRGB, kPixelRGBA}) {
        CAPTURE(kind);
        HostSession session;
        ReceptorPlan plan;
        plan.preferKind = kind;
        auto outcome = Read(session, fixtures::BuildBmp(bmpFields), plan);
        REQUIRE(outcome.result == kVekOk);
        CHECK(outcome.image.kind == kind);
        CHECK(outcome.receptor->rowIndices() == std::vector<int32_t>{2, 1, 0});
        refhost::Image rgb = refhost::ToRGB(outcome.image);
        if (kind == kPixelRGBA) {
            // The same colours, each followed by an opaque alpha byte.
            Bytes colours;
            for (size_t i = 0; i < rgb.pixels.size(); i += 4) {
                colours.insert(colours.end(), rgb.pixels.begin() + i, rgb.pixels.begin() + i + 3);
                CHECK(rgb.pixels[i + 3] == 255);
            }
            rgb.pixels = colours;
        }
        CHECK(Hex(rgb.pixels) == "00ff0007f80300ff0000ff0000ff0000ff0005fa0205fa0205fa02");
        CheckBalanced(session.env);
    }
}

TEST_CASE("stored rows are read in blocks of up to 64 rows and 64 KiB; an RLE stream is pulled in blocks") {
    struct Row {
        int32_t width, height;
        uint64_t rowReads;
    };
    const Row rows[] = {
        {100, 150, 3},    // 300-byte rows: 64, 64, 22
        {100, 64, 1},     // one block, no read past the last row
        {1000, 42, 2},    // 3000-byte rows: 21 to a block, by its bytes
        {8192, 5, 3},     // 24576-byte rows: two to a block
        {30000, 3, 4},    // 90000-byte rows, one a read; the first in pieces of 64 KiB and the rest
    };
    for (const Row& row : rows) {
        CAPTURE(row.width);
        HostSession plain;
        BmpFields bmpFields;
        bmpFields.width = row.width;
        bmpFields.height = row.height;
        bmpFields.pixels.assign(static_cast<size_t>(row.width) * 3 * static_cast<size_t>(row.height), 9);
        REQUIRE(Read(plain, fixtures::BuildBmp(bmpFields)).result == kVekOk);
        // File header, header size, the rest of the header, the (empty) palette, then the rows.
        CHECK(plain.env.faults().Calls(HostOp::Read) == 4 + row.rowReads);
    }

    HostSession rle;
    BmpFields rleFile;
    rleFile.width = 200;
    rleFile.height = 400;
    rleFile.bitsPerPixel = 8;
    rleFile.compression = 1;
    rleFile.palette = Gray(256);
    std::vector<uint8_t> indices(200 * 400);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i * 7 % 251);  // no runs
    rleFile.pixels = fixtures::EncodeRle8(indices.data(), 200, 400);
    REQUIRE(rleFile.pixels.size() > 80000);
    auto outcome = Read(rle, fixtures::BuildBmp(rleFile));
    REQUIRE(outcome.result == kVekOk);
    CHECK(rle.env.faults().Calls(HostOp::Read) < 4 + rleFile.pixels.size() / 4096);
    CHECK(outcome.image.kind == kPixelIndexed);
    for (int32_t y = 0; y < 400; ++y)  // stored bottom-up: stored row 0 is row 399
        REQUIRE(std::equal(indices.begin() + (399 - y) * 200, indices.begin() + (400 - y) * 200, outcome.image.row(y)));
    CheckBalanced(rle.env);

    // Stored indices that end at their last pixel reach the receptor from the
    // blocks as they lie, each row its own.
    HostSession stored;
    BmpFields storedFile = rleFile;
    storedFile.height = 150;
    storedFile.compression = 0;
    storedFile.pixels.assign(indices.begin(), indices.begin() + 200 * 150);
    outcome = Read(stored, fixtures::BuildBmp(storedFile));
    REQUIRE(outcome.result == kVekOk);
    CHECK(stored.env.faults().Calls(HostOp::Read) == 4 + 3);
    CHECK(outcome.image.kind == kPixelIndexed);
    for (int32_t y = 0; y < 150; ++y)
        REQUIRE(std::equal(indices.begin() + (149 - y) * 200, indices.begin() + (150 - y) * 200, outcome.image.row(y)));
    CheckBalanced(stored.env);
}
