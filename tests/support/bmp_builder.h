// BMP files built byte by byte for tests, the fuzz corpus and the
// benchmark: every header field can be set, including to values that no
// writer would store.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<uint8_t, 3>;

struct BmpFields {
    // 12 writes the core header; 16 to 124 that many bytes of the 40-byte
    // fields followed by those of the 52- to 124-byte headers (zeros past 40
    // for the OS/2 header sizes), cut at the size; any other value the
    // 40-byte fields under that size.
    uint32_t headerSize = 40;
    int32_t width = 1;         // stored as 16 bits unsigned in a core header
    int32_t height = 1;
    uint16_t planes = 1;
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPixelsPerMetre = 2835;
    int32_t yPixelsPerMetre = 2835;
    uint32_t colorsUsed = 0;
    uint32_t colorsImportant = 0;
    std::vector<uint32_t> masks;        // written right after the header
    std::vector<uint32_t> headerMasks;  // red, green, blue, alpha, held in a 52- to 124-byte header
    uint32_t colorSpace = 0;            // 108 and 124 bytes
    uint32_t profileOffset = 0;         // 124 bytes: from the start of the information header
    uint32_t profileSize = 0;
    std::vector<Rgb> palette;     // red, green, blue; stored as 3 or 4 bytes by header
    uint32_t gap = 0;             // bytes between the palette and the pixels
    std::optional<uint32_t> pixelOffset;  // default: where the pixels are put
    std::optional<uint32_t> fileSize;     // default: the real size
    Bytes pixels;                         // stored rows or an RLE stream, as they are
};

Bytes BuildBmp(const BmpFields& bmpFields);

// Stored rows: each row's bytes, padded with zeros to a multiple of 4.
Bytes PadRows(const std::vector<Bytes>& rows);
// Bytes of a stored row of `width` pixels of `bits` bits.
uint32_t StoredRowBytes(int64_t width, uint32_t bits);

// An RLE8 stream for `height` rows of `width` indices (rows in stored
// order): runs where a value repeats, literal runs elsewhere, an end of line
// after each row and an end of bitmap.
Bytes EncodeRle8(const uint8_t* indices, uint32_t width, uint32_t height);
// The same for RLE4, indices 0 to 15: runs of one index, literal runs of
// two indices a byte.
Bytes EncodeRle4(const uint8_t* indices, uint32_t width, uint32_t height);

// Small files of every kind the reader takes, named; the fuzz seed corpus.
struct NamedFile {
    std::string name;
    Bytes bytes;
};
std::vector<NamedFile> SmallFixtures();

}  // namespace fixtures
