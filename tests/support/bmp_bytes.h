// Reading back what the writer stored, byte by byte and independently of the
// module: header fields, the palette, pixels of uncompressed files and the
// indices of RLE8 files through a small decoder of this test suite.
#pragma once

#include "refhost/source_image.h"

#include <doctest/doctest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing {

using Bytes = std::vector<uint8_t>;

uint32_t Le16(const Bytes& bytes, size_t at);
uint32_t Le32(const Bytes& bytes, size_t at);

struct BmpFields {
    uint32_t type, fileSize, reserved1, reserved2, pixelOffset;
    uint32_t headerSize, width, height, planes, bitCount, compression, imageSize, xPerMetre, yPerMetre, coloursUsed,
        coloursImportant;
};
// The fields of the file starting at `start`; the bytes must hold 54 from there.
BmpFields ReadFields(const Bytes& bytes, size_t start = 0);

// Palette entry i as stored: blue, green, red, reserved.
refhost::Rgba PaletteEntry(const Bytes& bytes, uint32_t index, size_t start = 0);

// The palette indices of an 8-bit file, top row first, width x height; RLE8
// data is decoded. Empty when the data is malformed or too short.
Bytes StoredIndices(const Bytes& bytes, size_t start = 0);

// The pixel (x, y from the top) of an uncompressed 16-, 24- or 32-bit file:
// 16-bit components are the stored 5 bits, not widened.
refhost::Rgba StoredPixel(const Bytes& bytes, int32_t x, int32_t y, size_t start = 0);

// The colour a reader must show at (x, y) of `image` written at `depth`: the
// source colour at 24 bits (alpha 255) and at 32 (with its alpha); at 16
// each component's stored 5 bits, not widened; at 8 bits the source colour
// of an indexed image, else the 3-3-2 colour of the stored index (`indices`
// as StoredIndices gives them).
refhost::Rgba StoredColour(const refhost::SourceImage& image, int32_t depth, const Bytes& indices, int32_t x,
                           int32_t y);

// Decodes RLE8 data into width x height indices, rows stored bottom first,
// returned top row first. False for data this grammar does not allow or that
// does not fill the image exactly.
bool DecodeRle8(const uint8_t* data, size_t size, int32_t width, int32_t height, Bytes* indices);

// 64-bit FNV-1a of the bytes, as 16 hex digits.
std::string Checksum(const Bytes& bytes);

std::string Hex(const Bytes& bytes);

}  // namespace testing

// How failed checks show byte strings, colours and value lists: sizes, the
// first bytes in hex and a checksum, so that "have" and "want" can be told apart.
namespace doctest {
template <>
struct StringMaker<std::vector<uint8_t>> {
    static String convert(const std::vector<uint8_t>& bytes);
};
template <>
struct StringMaker<refhost::Rgba> {
    static String convert(const refhost::Rgba& colour);
};
template <>
struct StringMaker<std::vector<int32_t>> {
    static String convert(const std::vector<int32_t>& values);
};
}  // namespace doctest
