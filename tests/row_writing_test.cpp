// Row writing and the end of the image: each accepted pairing's stored
// pixels, where rows land in either delivery order, zero padding, indices of
// fewer than 8 bits, the RLE8 size patches, and RLE8 output kept inside the
// 32-bit position range.
#include "tests/support/writer_fixture.h"

#include <climits>
#include <map>

using refhost::PixelSourceHost;
using refhost::SourceImage;
using testing::Bytes;
using testing::WriterFixture;

namespace {

// The width is passed separately because packed indices do not tell it: two bytes at 4 bits may
// hold three pixels or four.
SourceImage OneRow(int32_t kind, int32_t bits, std::vector<uint8_t> pixels, int32_t width) {
    SourceImage image = refhost::BlankImage(kind, bits, width, 1);
    image.pixels = std::move(pixels);
    return image;
}

// Starts at the pixel offset stored in the file, so it works for files with and without a palette.
// What it returns includes row padding and, for RLE8, the end codes.
Bytes PixelData(const Bytes& file) {
    const uint32_t offset = testing::ReadFields(file).pixelOffset;
    return Bytes(file.begin() + offset, file.end());
}

}  // namespace

TEST_CASE("each accepted pairing stores its pixels as the depth says") {
    struct Case {
        const char* name;
        SourceImage image;
        int32_t depth;
        const char* stored;  // the pixel data, padding included
    };
    // Stored rows are filled up to a multiple of 4 bytes: two 24-bit pixels take 6 bytes and 2 of
    // padding, nine 8-bit indices take 9 and 3. In the RLE8 case, 00 03 opens a literal run of
    // three indices, one zero makes that run even, and 00 01 ends the bitmap with no end-of-line
    // code before it.
    const Case cases[] = {
        {"RGB at 24 bits: blue, green, red", OneRow(kPixelRGB, 8, {1, 2, 3, 4, 5, 6}, 2), kDepth24,
         "03 02 01 06 05 04 00 00"},
        {"RGB at 32 bits: alpha 255", OneRow(kPixelRGB, 8, {10, 20, 30}, 1), kDepth32Alpha, "1E 14 0A FF"},
        {"RGBA at 32 bits: alpha kept", OneRow(kPixelRGBA, 8, {10, 20, 30, 40}, 1), kDepth32Alpha, "1E 14 0A 28"},
        {"RGB at 16 bits: 5-5-5", OneRow(kPixelRGB, 8, {255, 255, 255, 8, 8, 8, 7, 7, 7}, 3), kDepth16,
         "FF 7F 21 04 00 00 00 00"},
        {"8-bit indices copied", OneRow(kPixelIndexed, 8, {7, 0, 255}, 3), kDepth8, "07 00 FF 00"},
        {"4-bit indices unpacked", OneRow(kPixelIndexed, 4, {0x1F, 0xA0}, 3), kDepth8, "01 0F 0A 00"},
        {"2-bit indices unpacked", OneRow(kPixelIndexed, 2, {0x1B, 0xC0}, 5), kDepth8, "00 01 02 03 03 00 00 00"},
        {"1-bit indices unpacked", OneRow(kPixelIndexed, 1, {0xA5, 0x80}, 9), kDepth8,
         "01 00 01 00 00 01 00 01 01 00 00 00"},
        {"RLE8 from 4-bit indices", OneRow(kPixelIndexed, 4, {0x12, 0x30}, 3), kDepth8RLE, "00 03 01 02 03 00 00 01"},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        // A new fixture for each case keeps one write's settings from reaching the next.
        WriterFixture fixture;
        CHECK(testing::Hex(PixelData(fixture.Write(c.image, c.depth))) == c.stored);
    }
}

TEST_CASE("rows land at their places in either delivery order, with zero padding") {
    SUBCASE("24-bit 2 x 2: row 1 at offset 54, row 0 at 62") {
        SourceImage image = refhost::BlankImage(kPixelRGB, 8, 2, 2);
        image.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        for (int32_t order : {kRowsBottomUp, kRowsTopDown}) {
            CAPTURE(order);
            WriterFixture fixture;
            PixelSourceHost& source = fixture.Source(image);
            // Offering a single order makes the write run with that order, so both are exercised
            // rather than whichever one it would prefer.
            source.offeredOrders = {order};
            CHECK(testing::Hex(PixelData(fixture.Write(source, kDepth24))) ==
                  "09 08 07 0C 0B 0A 00 00 03 02 01 06 05 04 00 00");
        }
    }
    SUBCASE("every width and uncompressed depth") {
        // These widths give each padding length from 0 to 3: at 24 bits, widths 1, 2 and 3 need 1,
        // 2 and 3 bytes, and at 32 bits none is needed.
        for (int32_t width : {1, 2, 3, 5, 7}) {
            for (int32_t depth : {kDepth8, kDepth16, kDepth24, kDepth32Alpha}) {
                CAPTURE(width);
                CAPTURE(depth);
                // Indices at 8 bits: RGB rows would be dithered, whose output depends on the order.
                const SourceImage image =
                    refhost::NoiseImage(depth == kDepth8 ? kPixelIndexed : kPixelRGB, 8, width, 3, 21);
                WriterFixture fixture;
                std::map<int32_t, Bytes> byOrder;
                for (int32_t order : {kRowsBottomUp, kRowsTopDown}) {
                    PixelSourceHost& source = fixture.Source(image);
                    source.offeredOrders = {order};
                    byOrder[order] = fixture.Write(source, depth);
                }
                CHECK(byOrder[kRowsBottomUp] == byOrder[kRowsTopDown]);
                const Bytes& file = byOrder[kRowsBottomUp];
                const testing::BmpFields fields = testing::ReadFields(file);
                // The depths used here are whole bytes per pixel, so this division loses nothing;
                // only the next step has to round up, as from 15 to 16 bytes for width 5 at 24
                // bits.
                const size_t pixelBytes = static_cast<size_t>(width) * fields.bitCount / 8;
                const size_t rowBytes = (pixelBytes + 3) / 4 * 4;
                REQUIRE(file.size() == fields.pixelOffset + 3 * rowBytes);
                for (size_t row = 0; row < 3; ++row)
                    for (size_t i = pixelBytes; i < rowBytes; ++i)
                        CHECK(file[fields.pixelOffset + row * rowBytes + i] == 0);
                for (int32_t y = 0; y < 3; ++y) {
                    for (int32_t x = 0; x < width; ++x) {
                        const refhost::Rgba colour = image.ColourAt(x, y);
                        refhost::Rgba want = colour;
                        if (depth == kDepth16)
                            want = {uint8_t(colour[0] >> 3), uint8_t(colour[1] >> 3), uint8_t(colour[2] >> 3), 0};
                        // At 8 bits the file stores indices, not colours; they are compared as a
                        // block after the loops.
                        if (depth == kDepth8) continue;
                        CHECK(testing::StoredPixel(file, x, y) == want);
                    }
                }
                if (depth == kDepth8) {
                    // An 8-bit indexed source holds one byte per pixel, top row first and without
                    // padding, which is the layout StoredIndices returns.
                    Bytes indices(image.pixels);
                    CHECK(testing::StoredIndices(file) == indices);
                }
            }
        }
    }
}

TEST_CASE("RLE8 output: bottom row first, sizes patched to the encoded data at the end") {
    for (int32_t bits : {1, 2, 4, 8}) {
        // Width 300 is more than the 255 pixels one run can count, so a row has to be split;
        // widths 1 and 2 are too short for a literal run, which needs at least three.
        for (int32_t width : {1, 2, 3, 9, 300}) {
            CAPTURE(bits);
            CAPTURE(width);
            const SourceImage image = refhost::NoiseImage(kPixelIndexed, bits, width, 5, uint32_t(width * bits));
            WriterFixture fixture;
            const Bytes file = fixture.Write(image, kDepth8RLE);
            const testing::BmpFields fields = testing::ReadFields(file);
            // 1078 is the 14-byte file header, the 40-byte info header and 256 palette entries of
            // 4 bytes.
            const uint32_t encoded = static_cast<uint32_t>(file.size()) - 1078;
            CHECK(fields.compression == 1);
            CHECK(fields.fileSize == file.size());
            // The encoded length is unknown until the last row is done, so both size fields can be
            // right only if the write goes back to them.
            CHECK(fields.imageSize == encoded);
            CHECK(testing::Hex(Bytes(file.end() - 2, file.end())) == "00 01");
            // Sources below 8 bits are packed, so the expected indices are read one by one instead
            // of comparing the source bytes.
            Bytes want;
            for (int32_t y = 0; y < image.height; ++y)
                for (int32_t x = 0; x < width; ++x) want.push_back(static_cast<uint8_t>(image.IndexAt(x, y)));
            CHECK(testing::StoredIndices(file) == want);
        }
    }
}

TEST_CASE("RGB written at 8 bits is dithered to 3-3-2 indices; white and black stay exact") {
    for (int32_t depth : {kDepth8, kDepth8RLE}) {
        CAPTURE(depth);
        WriterFixture fixture;
        // In 3-3-2 form black is index 0 and white is 7 << 5 | 7 << 2 | 3, or 255, so the level is
        // also the expected index. Both colours are exact in that palette and leave no error to
        // spread to neighbouring pixels.
        for (uint8_t level : {uint8_t{0}, uint8_t{255}}) {
            SourceImage image = refhost::BlankImage(kPixelRGB, 8, 37, 4);
            image.pixels.assign(image.pixels.size(), level);
            const Bytes indices = testing::StoredIndices(fixture.Write(image, depth));
            CHECK(indices == Bytes(37 * 4, level));
        }
    }
}

namespace {

// A stream that keeps no bytes, only where each write went, so that a file
// can be placed just below the end of the 32-bit position range.
struct RecordingStream {
    // Has to stay the first member: From casts a HostStream pointer straight back to the whole
    // struct.
    HostStream stream;
    // Starts at 1 for the reference the test hands to the write.
    int32_t refs = 1;
    // Held in 64 bits so that a write beyond INT32_MAX is recorded as such instead of wrapping.
    int64_t position = 0;
    // Kept apart from the position, which moves back when the sizes in the header are patched.
    int64_t furthestEnd = 0;
    static RecordingStream* From(HostStream* s) { return reinterpret_cast<RecordingStream*>(s); }
};

VekResult VEK_CALL NoInterface(HostStream*, const VekGuid*, void** out) {
    *out = nullptr;
    return kErrNoInterface;
}
uint32_t VEK_CALL AddRefStream(HostStream* s) { return static_cast<uint32_t>(++RecordingStream::From(s)->refs); }
// Frees nothing at 0, since the struct lives on the test's stack; the count is only there to be
// checked at the end.
uint32_t VEK_CALL ReleaseStream(HostStream* s) { return static_cast<uint32_t>(--RecordingStream::From(s)->refs); }
VekResult VEK_CALL Unused(void*) { return kErrGeneric; }
VekResult VEK_CALL Accept(HostStream*, int32_t, int32_t) { return kVekOk; }
// Reports failure and no bytes, so a write that tried to read back its own output would not get
// any.
VekResult VEK_CALL NoRead(HostStream*, void*, uint32_t, uint32_t* got) {
    *got = 0;
    return kErrGeneric;
}
// Accepts and counts all bytes, even past the 32-bit range. The stream never refuses, so a failed
// write in the test below comes from the writer's own check.
VekResult VEK_CALL RecordWrite(HostStream* s, const void*, uint32_t count, uint32_t* written) {
    RecordingStream* self = RecordingStream::From(s);
    self->position += count;
    if (self->position > self->furthestEnd) self->furthestEnd = self->position;
    *written = count;
    return kVekOk;
}
// The interface reports positions in 32 bits, so the value is exact only while the position is at
// most INT32_MAX.
VekResult VEK_CALL TellPosition(HostStream* s, int32_t* position) {
    *position = static_cast<int32_t>(RecordingStream::From(s)->position);
    return kVekOk;
}
VekResult VEK_CALL MoveTo(HostStream* s, int32_t position) {
    RecordingStream::From(s)->position = position;
    return kVekOk;
}
VekResult VEK_CALL Done(HostStream*) { return kVekOk; }

// The entries are matched to the members of HostStreamOps by position, so their order must follow
// that struct.
const HostStreamOps kRecordingOps = {&NoInterface, &AddRefStream, &ReleaseStream, &Accept, &Done,   &NoRead,
                                     &NoRead,      &RecordWrite,  &TellPosition,  &MoveTo, &Unused, &Done};

}  // namespace

TEST_CASE("RLE8 output that could pass the 32-bit position range fails at that row, never past it") {
    // 16 x 4 noise: 64 uncompressed bytes, which fit just below the end of
    // the range; its encoded rows need more, and the rows that could carry
    // the file past the end are refused.
    const SourceImage image = refhost::NoiseImage(kPixelIndexed, 8, 16, 4, 8);
    for (int64_t room : {int64_t{64}, int64_t{4096}}) {
        CAPTURE(room);
        WriterFixture fixture;
        RecordingStream recording;
        recording.stream.ops = &kRecordingOps;
        // The 1078 bytes before the pixels and then `room` more bytes end exactly at INT32_MAX.
        // With 4096 the encoded rows fit and the same write has to succeed, which shows that the
        // failure at 64 comes from the lack of room.
        recording.position = INT32_MAX - 1078 - room;
        REQUIRE(fixture.SetDepth(kDepth8RLE) == kVekOk);
        PixelSourceHost& source = fixture.Source(image);
        fixture.writer->ops->SetPixelSource(fixture.writer.get(), source.get());
        // The operations are called directly here so that the recording stream can be passed in.
        const VekResult result = fixture.writer->ops->WriteToStream(fixture.writer.get(), &recording.stream);
        CHECK(result == (room == 64 ? kErrGeneric : kVekOk));
        CHECK(recording.furthestEnd <= INT32_MAX);
        CHECK(recording.refs == 0);  // the reference handed over went back, and the encoder's own too
        // The bound is 6 for these four rows: the write has to stop during the image, not after
        // its last row.
        if (room == 64) CHECK(source.callsMade < 2 + image.height);
    }
}
