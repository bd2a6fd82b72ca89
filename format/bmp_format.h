// Facts of the BMP file format that the reader, the writer and the RLE codec
// share: header sizes and field positions, compression codes, the limits of
// sizes and positions, little-endian loads and stores, and the size of a
// stored row. Each is stated here once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bmp {

// Header sizes.
enum : uint32_t {
    kFileHeaderBytes = 14,
    kCoreHeaderBytes = 12,     // the oldest information header, 16-bit dimensions
    kInfoHeaderBytes = 40,     // the information header every later one begins with
    kLargestHeaderBytes = 124, // the largest information header: masks, colour space, profile
    kPaletteEntryBytes = 4,    // blue, green, red, unused (3 after the core header)
};

// The compression field of the information header.
enum : uint32_t {
    kCompressionNone = 0,
    kCompressionRle8 = 1,
    kCompressionRle4 = 2,
    kCompressionBitFields = 3,       // Huffman 1D in the OS/2 header
    kCompressionJpegOrRle24 = 4,     // an embedded JPEG; RLE24 in the OS/2 header
    kCompressionPng = 5,             // an embedded PNG
    kCompressionAlphaBitFields = 6,  // bit fields with an alpha mask
};

constexpr uint16_t kFileSignature = 0x4D42;  // "BM"

// Host streams take signed 32-bit positions: no byte of a file read or
// written lies beyond this.
constexpr int64_t kMaxStreamPosition = 0x7FFFFFFF;
// The reader takes no width or height above this: it bounds every row loop
// and, at 32 bits per pixel, keeps a row within the reader's row limit.
constexpr uint32_t kMaxReadDimension = 1u << 24;
// RLE8 output keeps widths and heights within 16 bits.
constexpr int32_t kMaxRleDimension = 65535;

// Where a header field sits and how wide it is; a field of width 0 is absent
// (a shortened header) and reads as 0.
struct HeaderField {
    uint8_t offset;
    uint8_t bytes;  // 0, 2 or 4
};

enum FileHeaderField { kFileType, kFileSize, kFileReserved1, kFileReserved2, kFilePixelOffset, kFileFieldCount };
constexpr HeaderField kFileHeaderFields[kFileFieldCount] = {{0, 2}, {2, 4}, {6, 2}, {8, 2}, {10, 4}};

// The fields of the 40-byte information header, which every later header
// begins with; the bit-field masks (red, green, blue, alpha) follow from
// offset 40, inside the longer headers.
enum InfoHeaderField {
    kInfoSize,
    kInfoWidth,
    kInfoHeight,
    kInfoPlanes,
    kInfoBitCount,
    kInfoCompression,
    kInfoImageSize,
    kInfoXPixelsPerMetre,
    kInfoYPixelsPerMetre,
    kInfoColoursUsed,
    kInfoColoursImportant,
    kInfoFieldCount
};
constexpr HeaderField kInfoHeaderFields[kInfoFieldCount] = {{0, 4},  {4, 4},  {8, 4},  {12, 2}, {14, 2}, {16, 4},
                                                            {20, 4}, {24, 4}, {28, 4}, {32, 4}, {36, 4}};
constexpr uint32_t kMasksOffset = kInfoHeaderBytes;
// Two fields of the 124-byte header: the colour space and the rendering
// intent (the end points, gamma and profile fields between and after them
// are zero in what the writer makes).
constexpr HeaderField kColourSpaceField = {56, 4};
constexpr HeaderField kRenderingIntentField = {108, 4};
constexpr uint32_t kColourSpaceSrgb = 0x73524742;  // the characters "sRGB", read as a little-endian word
constexpr uint32_t kIntentPerceptual = 4;           // for photographs and images

// True when the fields follow one another without gap or overlap and end at `total`.
template <size_t N>
constexpr bool FieldsTile(const HeaderField (&fields)[N], uint32_t total) {
    uint32_t at = 0;
    for (const HeaderField& field : fields) {
        if (field.offset != at) return false;
        at += field.bytes;
    }
    return at == total;
}
static_assert(FieldsTile(kFileHeaderFields, kFileHeaderBytes), "the file header fields make 14 bytes");
static_assert(FieldsTile(kInfoHeaderFields, kInfoHeaderBytes), "the information header fields make 40 bytes");

// Little-endian values of 0 to 4 bytes.
inline uint32_t LoadLittle(const uint8_t* bytes, uint32_t count) {
    uint32_t value = 0;
    for (uint32_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}
inline void StoreLittle(uint8_t* bytes, uint32_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint32_t LoadField(const uint8_t* block, HeaderField field) {
    return LoadLittle(block + field.offset, field.bytes);
}
inline void StoreField(uint8_t* block, HeaderField field, uint32_t value) {
    StoreLittle(block + field.offset, value, field.bytes);
}

// Bytes that follow `bytes` of pixel data up to the next multiple of four:
// every stored row is padded so.
constexpr uint32_t RowPadding(uint64_t bytes) { return static_cast<uint32_t>((0u - bytes) & 3u); }

// Bytes of one row of `width` pixels with `components` components of
// `componentBits` bits: whole bytes per component run, padded to a multiple
// of 4. Stored rows use (width, bitsPerPixel, 1).
constexpr uint64_t RowBytes(uint32_t width, uint32_t componentBits, uint32_t components = 1) {
    const uint64_t bytes = (uint64_t{componentBits} * width + 7) / 8 * components;
    return bytes + RowPadding(bytes);
}

}  // namespace bmp
