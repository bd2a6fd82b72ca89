// The resumable RLE8 encoder: the given outputs, the same output whether
// rows come one at a time, byte by byte or in odd pieces, lines far wider
// than the output block written whole, headers it refuses, and failures
// that end the image.
#include "rle/rle_codec.h"
#include "tests/support/failing_new.h"
#include "tests/support/writer_fixture.h"

#include <memory>

using refhost::HostOp;
using testing::Bytes;

namespace {

// Drives the RLE8 encoder over an in-memory stream and checks its output against exact bytes, or
// decodes it with DecodeRle8 and compares pixels. Encoding starts from the header built here, its
// fields stored little-endian: the codec is constructed from it, BeginEncode accepts or refuses
// it, and EncodeRow then takes the pixels. Encoder holds these steps together with the stream they
// need, and Encode runs a whole image through it. Rows go in bottom row first while DecodeRle8
// gives the top row first, so expected pixels are joined from the last row back.
Bytes InfoHeader(int32_t width, int32_t height, uint16_t bitCount = 8, uint32_t compression = 1, uint32_t size = 40) {
    // The buffer has 40 bytes whatever `size` says, so the 12-byte case changes only the field.
    Bytes header(40, 0);
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) header[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(0, size, 4);
    put(4, static_cast<uint32_t>(width), 4);
    put(8, static_cast<uint32_t>(height), 4);
    put(12, 1, 2);
    put(14, bitCount, 2);
    put(16, compression, 4);
    return header;
}

// A codec over a memory stream; rows are stored rows, padding included.
struct Encoder {
    // Members are initialised in declaration order: the stream is made from the session's
    // environment over the file, so both must come before it.
    testing::HostSession session;
    refhost::MemoryFilePtr file = refhost::MakeMemoryFile();
    refhost::StreamHost& stream = session.env.NewMemoryStream(file);
    std::unique_ptr<bmp::RleCodec> codec;
    int32_t width;

    Encoder(int32_t w, int32_t h) : width(w) {
        REQUIRE(stream.Open(kStreamWrite, kStreamOpenFlag) == kVekOk);
        // The header is a temporary that is gone after this statement, so the constructor has to
        // take what it needs from it.
        codec = std::make_unique<bmp::RleCodec>(stream.get(), InfoHeader(w, h).data());
        REQUIRE(codec->BeginEncode() == kVekOk);
    }
    // The codec goes before the stream it writes to, and the balance check comes last, while the
    // session still exists.
    ~Encoder() {
        codec.reset();
        stream.Close();
        stream.Release();
        testing::CheckBalanced(session.env);
    }
    size_t rowBytes() const { return (static_cast<size_t>(width) + 3) / 4 * 4; }
    VekResult Row(const Bytes& pixels) {
        Bytes row(rowBytes(), 0xCC);  // padding the encoder must skip
        std::copy(pixels.begin(), pixels.end(), row.begin());
        return codec->EncodeRow(row.data(), static_cast<uint32_t>(row.size()));
    }
    uint32_t EncodedSize() const {
        uint32_t size = 0;
        codec->GetEncodedSize(&size);
        return size;
    }
};

// Encodes rows given bottom row first, as the writer hands them over.
Bytes Encode(int32_t width, const std::vector<Bytes>& rows) {
    Encoder encoder(width, static_cast<int32_t>(rows.size()));
    for (const Bytes& row : rows) REQUIRE(encoder.Row(row) == kVekOk);
    CHECK(encoder.EncodedSize() == encoder.file->bytes.size());
    return encoder.file->bytes;
}

Bytes Sequence(size_t count, uint32_t seed, bool noNeighboursEqual) {
    refhost::TestRandom random(seed);
    Bytes row;
    while (row.size() < count) {
        uint8_t value = static_cast<uint8_t>(random.Next() >> 8);
        // A value equal to the one before is drawn again, so no equal neighbours break up an
        // absolute run.
        if (noNeighboursEqual && !row.empty() && value == row.back()) continue;
        row.push_back(value);
    }
    return row;
}

// Rows mixing runs, repeats, pairs and noise.
Bytes MixedRow(size_t width, uint32_t seed) {
    refhost::TestRandom random(seed);
    Bytes row;
    while (row.size() < width) {
        // Kind 0 gives a run of up to 300, past the 255 one code can hold, 1 a pair, 2 a single
        // value and 3 one noise byte. Outside the noise only six values are used, so neighbouring
        // pieces can merge.
        const uint32_t kind = random.Next() % 4;
        const uint8_t value = static_cast<uint8_t>(random.Next() % 6);
        const size_t length = kind == 0 ? 1 + random.Next() % 300 : (kind == 1 ? 2 : 1);
        for (size_t i = 0; i < length && row.size() < width; ++i)
            row.push_back(kind == 3 ? static_cast<uint8_t>(random.Next()) : value);
    }
    return row;
}

}  // namespace

TEST_CASE("the encoder gives exactly the given outputs") {
    struct Case {
        const char* name;
        int32_t width;
        std::vector<Bytes> rows;  // bottom row first
        const char* encoded;
    };
    // An absolute run needs at least three literals, and when a pixel repeats, the absolute run
    // before it gives up its last literal to the new run. For 1 2 3 3 4 5 that leaves only 1 2, so
    // they go out as 01 01 01 02 before 02 03; for 1 2 3 4 4 three are left, and the odd count
    // gets a 00 pad. A run of 300 is split into 255 (FF) and 45 (2D).
    const Case cases[] = {
        {"runs, an absolute run of three, a pair",
         9,
         {{1, 1, 1, 2, 3, 4, 4, 5, 0}},
         "03 01 01 02 01 03 02 04 01 05 01 00 00 01"},
        {"an absolute run that loses its last literal becomes two runs of one",
         6,
         {{1, 2, 3, 3, 4, 5}},
         "01 01 01 02 02 03 01 04 01 05 00 01"},
        {"an absolute run that loses its last literal, padded",
         7,
         {{1, 2, 3, 4, 4, 5, 6}},
         "00 03 01 02 03 00 02 04 01 05 01 06 00 01"},
        {"an absolute run to the row's end", 3, {{1, 2, 3}}, "00 03 01 02 03 00 00 01"},
        {"two rows: end of line, then end of bitmap",
         4,
         {{7, 7, 7, 7}, {1, 2, 3, 4}},
         "04 07 00 00 00 04 01 02 03 04 00 01"},
        {"one pixel a row", 1, {{5}, {6}, {7}}, "01 05 00 00 01 06 00 00 01 07 00 01"},
        {"a run longer than 255", 300, {Bytes(300, 9)}, "FF 09 2D 09 00 01"},
        {"a run of exactly 255, then one of 256", 511, {Bytes(511, 4)}, "FF 04 FF 04 01 04 00 01"},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        CHECK(testing::Hex(Encode(c.width, c.rows)) == c.encoded);
    }
}

TEST_CASE("each row goes out as one line with one Write") {
    Encoder encoder(4, 2);
    REQUIRE(encoder.Row({7, 7, 7, 7}) == kVekOk);
    CHECK(testing::Hex(encoder.file->bytes) == "04 07 00 00");
    CHECK(encoder.session.env.faults().Calls(HostOp::Write) == 1);
    REQUIRE(encoder.Row({1, 2, 3, 4}) == kVekOk);
    CHECK(testing::Hex(encoder.file->bytes) == "04 07 00 00 00 04 01 02 03 04 00 01");
    CHECK(encoder.session.env.faults().Calls(HostOp::Write) == 2);
}

TEST_CASE("an absolute run holds at most 255 literals; the 256th byte stays as its pad") {
    const Bytes row = Sequence(300, 3, true);
    const Bytes encoded = Encode(300, {row});
    // Two bytes of mark and 255 literals fill 0 to 256, the pad is byte 257, and the next group
    // starts at 258; the slices below rely on it.
    REQUIRE(encoded.size() > 258);
    CHECK(testing::Hex(Bytes(encoded.begin(), encoded.begin() + 2)) == "00 FF");
    CHECK(Bytes(encoded.begin() + 2, encoded.begin() + 257) == Bytes(row.begin(), row.begin() + 255));
    // Pixel 255 appears twice: here as padding, then as the first literal of the next group.
    CHECK(encoded[257] == row[255]);
    // The rest is p255 ... p299 encoded as a new group: an absolute run of 45.
    CHECK(testing::Hex(Bytes(encoded.begin() + 258, encoded.begin() + 260)) == "00 2D");
    CHECK(Bytes(encoded.begin() + 260, encoded.begin() + 305) == Bytes(row.begin() + 255, row.end()));
    CHECK(testing::Hex(Bytes(encoded.begin() + 305, encoded.end())) == "00 00 01");
    Bytes decoded;
    REQUIRE(testing::DecodeRle8(encoded.data(), encoded.size(), 300, 1, &decoded));
    CHECK(decoded == row);
}

TEST_CASE("the same output whether rows come whole, byte by byte, or in odd pieces") {
    for (int32_t width : {1, 2, 3, 5, 8, 33, 257, 700}) {
        CAPTURE(width);
        const int32_t height = 6;
        std::vector<Bytes> rows;
        for (int32_t r = 0; r < height; ++r)
            rows.push_back(MixedRow(static_cast<size_t>(width), uint32_t(r * 31 + width)));
        const Bytes whole = Encode(width, rows);

        Bytes stored;
        const size_t rowBytes = (static_cast<size_t>(width) + 3) / 4 * 4;
        for (const Bytes& row : rows) {
            Bytes padded(rowBytes, 0xCC);
            std::copy(row.begin(), row.end(), padded.begin());
            stored.insert(stored.end(), padded.begin(), padded.end());
        }
        // Bytes after the end of the bitmap are refused; the last row's padding is not needed.
        stored.resize(stored.size() - (rowBytes - static_cast<size_t>(width)));
        // 7 puts the cuts at changing places in a row, and rowBytes + 3 makes each full piece
        // cross a row boundary.
        for (size_t piece : {size_t{1}, size_t{7}, rowBytes + 3}) {
            CAPTURE(piece);
            Encoder encoder(width, height);
            for (size_t at = 0; at < stored.size(); at += piece) {
                const size_t n = std::min(piece, stored.size() - at);
                REQUIRE(encoder.codec->EncodeRow(stored.data() + at, static_cast<uint32_t>(n)) == kVekOk);
            }
            CHECK(encoder.file->bytes == whole);
        }

        Bytes decoded, want;
        REQUIRE(testing::DecodeRle8(whole.data(), whole.size(), width, height, &decoded));
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) want.insert(want.end(), row->begin(), row->end());
        CHECK(decoded == want);
    }
}

TEST_CASE("a line whose encoded form does not fit the output block is written whole") {
    struct Case {
        const char* name;
        int32_t width;
        bool noisy;
    };
    // 1 2 3 4 4 encodes to eight bytes, 00 03 01 02 03 00 02 04. In the first row, width 2560
    // therefore needs 512 * 8 = 4096 bytes before its end mark, and 2559 needs 511 * 8 + 6 = 4094,
    // which the mark brings to exactly 4096.
    const Case cases[] = {
        {"1 2 3 4 4 repeated, just below the block", 2559, false},
        {"1 2 3 4 4 repeated, past the block", 2560, false},
        {"1 2 3 4 4 repeated, width 65535", 65535, false},
        {"noise, width 4000", 4000, true},
        {"noise, width 65535", 65535, true},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        std::vector<Bytes> rows;
        for (uint32_t r = 0; r < 3; ++r) {
            Bytes row;
            if (c.noisy) {
                row = Sequence(static_cast<size_t>(c.width), r + 1, false);
            } else {
                const uint8_t pattern[] = {1, 2, 3, 4, 4};
                for (int32_t i = 0; i < c.width; ++i) row.push_back(pattern[(static_cast<uint32_t>(i) + r) % 5]);
            }
            rows.push_back(row);
        }
        const Bytes encoded = Encode(c.width, rows);
        Bytes decoded, want;
        REQUIRE(testing::DecodeRle8(encoded.data(), encoded.size(), c.width, 3, &decoded));
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) want.insert(want.end(), row->begin(), row->end());
        CHECK(decoded == want);
    }
}

TEST_CASE("an absolute run that starts where the block fills up stays whole") {
    // A prefix of pairs (two bytes each) puts the start of an absolute run at
    // every even place near the block's end; the run then ends the row, gives
    // up its last literal to a run (padded, or rewritten as two runs of one),
    // or goes on.
    for (uint32_t before = 4084; before <= 4100; before += 2) {
        for (uint8_t literals = 3; literals <= 8; ++literals) {
            for (int ending = 0; ending < 3; ++ending) {
                CAPTURE(before);
                CAPTURE(literals);
                CAPTURE(ending);
                Bytes row;
                // The pairs alternate, 200 200 201 201, so neighbouring pairs never merge into a
                // longer run.
                for (uint32_t i = 0; i < before; ++i) row.push_back(static_cast<uint8_t>(200 + (i / 2) % 2));
                for (uint8_t v = 1; v <= literals; ++v) row.push_back(v);
                // The last literal now occurs three times: with literals = 3 the absolute run is
                // left with 1 2 and becomes two runs of one, with 4 it keeps three and a pad.
                if (ending == 1) row.insert(row.end(), {literals, literals, 9});
                if (ending == 2) row.insert(row.end(), {20, 21, 22, 23, 24, 24});
                const int32_t width = static_cast<int32_t>(row.size());
                // The row is given twice so that a line following the wide one is checked too;
                // being equal, the two rows need no reversing in `want`.
                const Bytes encoded = Encode(width, {row, row});
                Bytes decoded;
                REQUIRE(testing::DecodeRle8(encoded.data(), encoded.size(), width, 2, &decoded));
                Bytes want = row;
                want.insert(want.end(), row.begin(), row.end());
                REQUIRE(decoded == want);
            }
        }
    }
}

TEST_CASE("headers the encoder refuses") {
    struct Case {
        const char* name;
        Bytes header;
    };
    const Case cases[] = {
        {"width 0", InfoHeader(0, 1)},
        {"width 65536", InfoHeader(65536, 1)},
        {"height 0", InfoHeader(1, 0)},
        {"height 65536", InfoHeader(1, 65536)},
        {"negative height", InfoHeader(4, -2)},
        {"4 bits a pixel", InfoHeader(4, 2, 4)},
        {"compression 3", InfoHeader(4, 2, 8, 3)},
        {"a 12-byte header", InfoHeader(4, 2, 8, 1, 12)},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        testing::HostSession session;
        refhost::StreamHost& stream = session.env.NewMemoryStream(refhost::MakeMemoryFile());
        {
            bmp::RleCodec codec(stream.get(), c.header.data());
            CHECK(codec.BeginEncode() == kErrGeneric);
            const uint8_t row[4] = {1, 2, 3, 4};
            // A refused header also refuses rows, and the check below shows that nothing reached
            // the stream.
            CHECK(codec.EncodeRow(row, 4) == kErrGeneric);
        }
        CHECK(session.env.faults().Calls(HostOp::Write) == 0);
        stream.Release();
        testing::CheckBalanced(session.env);
    }
    testing::HostSession session;
    refhost::StreamHost& stream = session.env.NewMemoryStream(refhost::MakeMemoryFile());
    {
        bmp::RleCodec codec(stream.get(), InfoHeader(65535, 65535).data());
        CHECK(codec.BeginEncode() == kVekOk);
    }
    stream.Release();
}

TEST_CASE("rows after the end of the bitmap are refused") {
    Encoder encoder(2, 1);
    REQUIRE(encoder.Row({1, 1}) == kVekOk);
    const Bytes written = encoder.file->bytes;
    CHECK(encoder.Row({2, 2}) == kErrGeneric);
    CHECK(encoder.file->bytes == written);
}

TEST_CASE("a line that cannot be written ends the image") {
    const VekResult code = VEK_RESULT(0x80047774u);
    SUBCASE("the end-of-line write fails") {
        Encoder encoder(3, 3);
        // Each of these short rows takes one Write, so the second Write belongs to the second row.
        encoder.session.env.faults().FailAt(HostOp::Write, 2, code);
        CHECK(encoder.Row({1, 2, 3}) == kVekOk);
        CHECK(encoder.Row({4, 5, 6}) == code);
        // The stream's own code is returned once; after that the image is over, and the count
        // below shows that no further Write is tried.
        CHECK(encoder.Row({7, 8, 9}) == kErrGeneric);
        CHECK(encoder.session.env.faults().Calls(HostOp::Write) == 2);
    }
    SUBCASE("a short write of the last line") {
        Encoder encoder(3, 1);
        encoder.session.env.faults().ShortAt(HostOp::Write, 1, 2);
        // The whole line is the eight bytes 00 03 01 02 03 00 00 01, so a short write has lost
        // part of it and counts as a failure.
        CHECK(encoder.Row({1, 2, 3}) == kErrGeneric);
    }
    SUBCASE("the early write-out of a wide line fails") {
        Encoder encoder(9000, 2);
        encoder.session.env.faults().FailAt(HostOp::Write, 1, code);
        // Without equal neighbours 9000 pixels encode to more than 9000 bytes, so the block has to
        // be written out before the row is finished.
        CHECK(encoder.Row(Sequence(9000, 5, true)) == code);
        CHECK(encoder.Row(Sequence(9000, 6, true)) == kErrGeneric);
        CHECK(encoder.session.env.faults().Calls(HostOp::Write) == 1);
    }
}

TEST_CASE("a row the queue cannot take: out of memory, and the same row can be given again") {
    const std::vector<Bytes> rows = {{1, 2, 3, 3, 3}, {4, 4, 5, 6, 7}};
    const Bytes clean = Encode(5, rows);
    Encoder encoder(5, 2);
    REQUIRE(encoder.Row(rows[0]) == kVekOk);
    // Armed after the first row, so that it hits the growth for the second. std::vector allocates
    // with plain operator new, so building `longer` does not use it up.
    testing::FailNextArrayNew();
    // The second row is longer than the first plus its leftover padding, so the queue must grow.
    Bytes longer(40, 0);
    std::copy(rows[1].begin(), rows[1].end(), longer.begin());
    CHECK(encoder.codec->EncodeRow(longer.data(), 40) == kErrOutOfMemory);
    CHECK_FALSE(testing::ArrayNewFailurePending());
    // The retry gives the row at its normal 8 bytes; equal output means that the failed call kept
    // none of its 40.
    REQUIRE(encoder.Row(rows[1]) == kVekOk);
    CHECK(encoder.file->bytes == clean);
}
