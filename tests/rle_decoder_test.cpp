// The RLE decoder state machine: stream bytes in, rows of packed indices
// (or of RGB bytes, given the palette's colours) out, whether the bytes come
// whole or one at a time.
#include "rle/rle_decoder.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

// Feeds hand-written and random RLE streams to RleDecodeState and compares the rows it emits.
// Decode sets up the row receiver, the optional palette and the decoder, calls Feed until an
// error, the end of the stream or done(), and calls Finish only if nothing failed. The receiver
// keeps a copy of each row and can be told to fail at a chosen call. The rows written out in
// kCases are the fixed reference; index rows put through Coloured are in turn the reference for
// RGB and RGBA output.
struct Capture : bmp::RleRowOutput {
    explicit Capture(size_t bytes) : rowBytes(bytes) {}
    VekResult Row(const uint8_t* indices) override {
        rows.emplace_back(indices, indices + rowBytes);
        return Next();
    }
    // Stored as a full copy of the last row, so rows holds one element per image row however it
    // was delivered. Needs an earlier Row call, as rows.back() has no meaning on an empty vector.
    VekResult SameRowAgain() override {
        ++repeats;
        rows.push_back(rows.back());
        return Next();
    }
    // Counts both kinds of delivery. The count is raised before the comparison, so failAt = 0
    // never matches, and failAt = 1 fails the first row, which has been stored by then.
    VekResult Next() { return ++calls == failAt ? failCode : kVekOk; }

    size_t rowBytes;
    std::vector<Bytes> rows;
    int calls = 0, repeats = 0, failAt = 0;
    VekResult failCode = kVekOk;
};

struct Decoded {
    VekResult result;
    std::vector<Bytes> rows;
};

// Feeds the stream in pieces of `piece` bytes (0: whole), then ends it.
// With `colours`, the rows are RGB (colourBytes 3) or RGBA (4).
Decoded Decode(uint32_t bits, uint32_t width, uint32_t height, const Bytes& stream, size_t piece = 0,
               const uint32_t* colours = nullptr, uint32_t colourBytes = 3) {
    // Rows are padded to four bytes: 3 RGB pixels take 9 bytes and become 12; 5 pixels of 4 bits
    // take 3 bytes and become 4.
    size_t rowBytes =
        colours != nullptr ? (width * colourBytes + 3) / 4 * 4 : ((width * bits + 7) / 8 + 3) / 4 * 4;
    Capture capture(rowBytes);
    // Declared before the decoder, which gets its address, so that it outlives it.
    bmp::PaletteTable palette{};
    if (colours != nullptr) palette.Set(colours);
    bmp::RleDecodeState state(bits, width, height, capture, colours != nullptr ? &palette : nullptr, colourBytes);
    VekResult result = kVekOk;
    size_t at = 0;
    while (result == kVekOk && at < stream.size() && !state.done()) {
        size_t n = piece == 0 ? stream.size() - at : std::min(piece, stream.size() - at);
        result = state.Feed(stream.data() + at, n);
        at += n;
    }
    // An error from Feed is kept; Finish decides whether a stream that simply ran out was complete
    // enough.
    if (result == kVekOk) result = state.Finish();
    return {result, capture.rows};
}

std::string Hex(const std::vector<Bytes>& rows) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const Bytes& row : rows) {
        if (!text.empty()) text += ' ';
        for (uint8_t b : row) {
            text += kDigits[b >> 4];
            text += kDigits[b & 15];
        }
    }
    return text;
}

struct Case {
    const char* name;
    uint32_t bits, width, height;
    Bytes stream;
    VekResult result;
    const char* rows;  // each delivered row in hex, padding included
};

// A stream that runs out is judged by where it stops: at a code boundary on the last row it is
// complete, at an earlier code boundary it gives kErrEndOfData, and inside a code, literal or move
// kErrGeneric. In an RLE4 run the two nibbles alternate from the high one: 5, 0xAB sets a b a b a
// and leaves the sixth pixel 0, hence ab ab a0 00.
const Case kCases[] = {
    {"run, end of line, end of bitmap", 8, 4, 1, {3, 5, 0, 0, 0, 1}, kVekOk, "05050500"},
    {"literal run with its pad", 8, 3, 1, {0, 3, 1, 2, 3, 0, 0, 1}, kVekOk, "01020300"},
    {"run longer than the row is clipped", 8, 3, 2, {9, 4, 0, 0, 1, 6, 0, 1}, kVekOk, "04040400 06000000"},
    {"literal longer than the row: clipped, all its data consumed", 8, 2, 2, {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 1, 9, 0, 1},
     kVekOk, "01020000 09000000"},
    {"two ends of line: the second row is blank", 8, 1, 3, {1, 7, 0, 0, 0, 0, 1, 8, 0, 1}, kVekOk,
     "07000000 00000000 08000000"},
    {"a move on from column 2: the row is emitted, column 5 of the next", 8, 8, 2, {2, 1, 0, 2, 3, 1, 1, 9, 0, 1},
     kVekOk, "0101000000000000 0000000000090000"},
    {"a move past the row end drops pixels until the end of line", 8, 4, 2, {0, 2, 9, 0, 5, 5, 0, 0, 1, 3, 0, 1}, kVekOk,
     "00000000 03000000"},
    {"a move past the image end delivers the rest blank", 8, 2, 3, {1, 1, 0, 2, 0, 200, 7, 7}, kVekOk,
     "01000000 00000000 00000000"},
    {"early end of bitmap: the missing rows are index 0", 8, 2, 3, {2, 4, 0, 1}, kVekOk, "04040000 00000000 00000000"},
    {"more lines than rows: decoding stops at the image end", 8, 1, 2, {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0}, kVekOk,
     "01000000 02000000"},
    {"end of line and end of bitmap exactly after the last row", 8, 1, 1, {1, 1, 0, 0, 0, 1}, kVekOk, "01000000"},
    {"end of bitmap mark missing after the last row", 8, 1, 2, {1, 1, 0, 0, 1, 2, 0, 0}, kVekOk, "01000000 02000000"},
    {"stream ends on the last row, at a code boundary", 8, 2, 2, {1, 1, 0, 0, 1, 2}, kVekOk, "01000000 02000000"},
    {"stream ends before the last row, at a code boundary", 8, 1, 3, {1, 1, 0, 0}, kErrEndOfData, "01000000"},
    {"stream ends inside a code", 8, 1, 1, {1}, kErrGeneric, ""},
    {"stream ends inside a literal run", 8, 4, 1, {0, 4, 1, 2}, kErrGeneric, ""},
    {"stream ends inside a move", 8, 4, 1, {0, 2, 1}, kErrGeneric, ""},
    {"empty stream", 8, 4, 2, {}, kErrEndOfData, ""},
    {"height 0 reads nothing", 8, 4, 0, {1}, kVekOk, ""},
    {"RLE4 run of 5: only the coded pixels are set", 4, 6, 1, {5, 0xAB, 0, 1}, kVekOk, "ababa000"},
    {"RLE4 run of 1", 4, 2, 1, {1, 0xC7, 0, 1}, kVekOk, "c0000000"},
    {"RLE4 literal of 5 with its pad", 4, 6, 1, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1}, kVekOk, "12345000"},
    {"RLE4 run then run across the nibble", 4, 4, 1, {1, 0xA0, 3, 0xBC, 0, 1}, kVekOk, "abcb0000"},
    {"RLE4 literals of 3, 4, 7 consume 4, 4, 6 bytes", 4, 16, 1,
     {0, 3, 0x12, 0x30, 0, 4, 0x45, 0x67, 0, 7, 0x89, 0xAB, 0xCD, 0xE0, 0, 1}, kVekOk, "123456789abcde00"},
    {"RLE4 literal of 6 without pad", 4, 6, 1, {0, 6, 0x12, 0x34, 0x56, 0, 0, 1}, kVekOk, "12345600"},
    {"RLE4 move on an odd column", 4, 5, 2, {1, 0x90, 0, 2, 2, 1, 1, 0x80, 0, 1}, kVekOk, "90000000 00080000"},
    {"RLE4 run on an odd width: the last byte's low nibble stays 0", 4, 3, 1, {8, 0x77, 0, 1}, kVekOk, "77700000"},
    {"RLE4 stream ends inside a literal", 4, 8, 1, {0, 5, 0x12}, kErrGeneric, ""},
};

}  // namespace

TEST_CASE("RLE codes in, rows out") {
    for (const Case& c : kCases) {
        CAPTURE(c.name);
        Decoded whole = Decode(c.bits, c.width, c.height, c.stream);
        CHECK(whole.result == c.result);
        // Checked on failure too: rows finished before the error must have been delivered, and the
        // unfinished one must not.
        CHECK(Hex(whole.rows) == c.rows);
    }
}

TEST_CASE("fed one byte at a time, or three, the decoder gives the same rows") {
    for (const Case& c : kCases) {
        CAPTURE(c.name);
        Decoded whole = Decode(c.bits, c.width, c.height, c.stream);
        // One byte at a time splits every code between its two bytes; three, being odd, lets the
        // cuts drift across the two-byte units of the stream.
        for (size_t piece : {size_t{1}, size_t{3}}) {
            Decoded pieces = Decode(c.bits, c.width, c.height, c.stream, piece);
            CHECK(pieces.result == whole.result);
            CHECK(Hex(pieces.rows) == Hex(whole.rows));
        }
    }
}

TEST_CASE("an output failure inside a move or at the end of bitmap ends the decode with its code") {
    const VekResult code = static_cast<VekResult>(0x80045555u);
    struct Row {
        Bytes stream;
        int failAt;
        int rowsSeen;
    };
    // The first two items set one pixel, then move down three rows, which delivers rows 0, 1 and
    // 2: failing at call 2 hits a blank row, at call 1 the pixel row. In the last item the end of
    // bitmap delivers the rows, and the third call fails. Equal counts show that nothing is
    // delivered after the failure.
    for (const Row& row : {Row{{1, 1, 0, 2, 0, 3, 0, 1}, 2, 2}, Row{{1, 1, 0, 2, 0, 3, 0, 1}, 1, 1},
                           Row{{1, 1, 0, 1}, 3, 3}}) {
        Capture capture(4);
        capture.failAt = row.failAt;
        capture.failCode = code;
        bmp::RleDecodeState state(8, 1, 5, capture);
        VekResult result = state.Feed(row.stream.data(), row.stream.size());
        CHECK(result == code);
        CHECK(capture.calls == row.rowsSeen);
    }
}

TEST_CASE("blank rows after a blank row are handed on as the same row again") {
    Capture capture(4);
    bmp::RleDecodeState state(8, 4, 1000, capture);
    const Bytes stream = {2, 1, 0, 1};
    // There is no Finish call: the end of bitmap inside Feed must deliver the remaining rows
    // itself.
    REQUIRE(state.Feed(stream.data(), stream.size()) == kVekOk);
    CHECK(capture.rows.size() == 1000);
    CHECK(capture.repeats == 998);  // row 0 has pixels, row 1 is the first blank one
    CHECK(state.done());
}

namespace {

// An xorshift generator: a given seed repeats the same sequence on every run. The state must not
// be 0, which would stay 0 for ever.
uint32_t Random(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Index rows through the palette, one pixel at a time, zero past the pixels:
// `colourBytes` bytes of each colour, lowest first.
std::vector<Bytes> Coloured(const std::vector<Bytes>& indexRows, uint32_t bits, uint32_t width, const uint32_t* colours,
                            uint32_t colourBytes) {
    std::vector<Bytes> rows;
    for (const Bytes& indices : indexRows) {
        Bytes row((width * colourBytes + 3) / 4 * 4, 0);
        for (uint32_t x = 0; x < width; ++x) {
            // Four-bit pixels are packed high nibble first: x = 3 is the low nibble of byte 1.
            const uint32_t index = bits == 8 ? indices[x] : (x % 2 == 0 ? indices[x / 2] >> 4 : indices[x / 2] & 15u);
            for (uint32_t c = 0; c < colourBytes; ++c)
                row[colourBytes * x + c] = static_cast<uint8_t>(colours[index] >> (8 * c));
        }
        rows.push_back(row);
    }
    return rows;
}

// Random codes: runs, literals (some past the row end), moves, ends of line
// and now and then an end of bitmap or a stream cut anywhere.
Bytes RandomStream(uint32_t& state, uint32_t bits) {
    Bytes stream;
    const uint32_t codes = 1 + Random(state) % 40;
    for (uint32_t i = 0; i < codes; ++i) {
        const uint32_t kind = Random(state) % 16;
        if (kind < 7) {
            stream.push_back(static_cast<uint8_t>(1 + Random(state) % 60));
            stream.push_back(static_cast<uint8_t>(Random(state)));
        } else if (kind < 11) {
            // At least 3, because 0, 1 and 2 after a zero byte mean end of line, end of bitmap and
            // move.
            const uint32_t n = 3 + Random(state) % 40;
            const uint32_t dataBytes = bits == 8 ? n : (n + 1) / 2;
            stream.push_back(0);
            stream.push_back(static_cast<uint8_t>(n));
            // An odd number of data bytes gets a pad byte: 5 pixels of 4 bits are 3 data bytes and
            // 1 pad.
            for (uint32_t k = 0; k < dataBytes + (dataBytes & 1); ++k) stream.push_back(static_cast<uint8_t>(Random(state)));
        } else if (kind < 13) {
            stream.insert(stream.end(), {0, 2, static_cast<uint8_t>(Random(state) % 20), static_cast<uint8_t>(Random(state) % 3)});
        } else if (kind < 15) {
            stream.insert(stream.end(), {0, 0});
        } else {
            stream.insert(stream.end(), {0, 1});
        }
    }
    // The + 1 lets the cut length run from 0 up to the full size, so an empty stream can occur.
    if (Random(state) % 4 == 0) stream.resize(Random(state) % (stream.size() + 1));
    return stream;
}

}  // namespace

TEST_CASE("RGB and RGBA rows are the index rows through the palette, whole or in pieces") {
    uint32_t state = 4242;
    uint32_t colours[256];
    for (uint32_t& colour : colours) colour = Random(state);  // RGB ignores the high byte, RGBA takes it
    colours[0] = 0x40302010;  // what the codes never reach is colour 0, not zero bytes
    struct Stream {
        uint32_t bits, width, height;
        Bytes bytes;
    };
    std::vector<Stream> streams;
    for (const Case& c : kCases) streams.push_back({c.bits, c.width, c.height, c.stream});
    for (int i = 0; i < 300; ++i) {
        const uint32_t bits = i % 2 == 0 ? 8 : 4;
        // Braced initialisers are evaluated left to right, so the order of the random draws, and
        // with it the data, is fixed.
        streams.push_back({bits, 1 + Random(state) % 70, 1 + Random(state) % 6, RandomStream(state, bits)});
    }
    for (const Stream& s : streams) {
        CAPTURE(s.bits);
        CAPTURE(s.width);
        CAPTURE(Hex({s.bytes}));
        // Decoded whole and without colours; its result and rows are what each coloured decode
        // below has to match, also for streams that fail.
        const Decoded indices = Decode(s.bits, s.width, s.height, s.bytes);
        for (uint32_t colourBytes : {3u, 4u}) {
            CAPTURE(colourBytes);
            const std::string want = Hex(Coloured(indices.rows, s.bits, s.width, colours, colourBytes));
            for (size_t piece : {size_t{0}, size_t{1}, size_t{3}}) {
                const Decoded coloured = Decode(s.bits, s.width, s.height, s.bytes, piece, colours, colourBytes);
                CHECK(coloured.result == indices.result);
                CHECK(Hex(coloured.rows) == want);
            }
        }
    }
}
