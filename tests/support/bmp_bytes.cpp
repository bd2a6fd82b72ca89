/*
 * Turns the bytes of a written BMP back into values that tests can compare, and the compared
 * values into readable text. StoredIndices and StoredPixel take the geometry and pixel offset from
 * ReadFields, then count rows from the end because they are stored bottom first. StoredColour
 * works out the expected side from the source image; for a non-indexed image at 8 bits it needs
 * the output of StoredIndices first. The functions share no state, and a start position lets a BMP
 * inside longer data be read in place.
 */
#include "tests/support/bmp_bytes.h"

#include "host/codec_interfaces.h"
#include "writer/dither/palette332.h"

#include <cstdio>

namespace testing {

// Both reads go through at(), so a position past the end throws std::out_of_range instead of
// yielding a stray value.
uint32_t Le16(const Bytes& bytes, size_t at) { return uint32_t{bytes.at(at)} | uint32_t{bytes.at(at + 1)} << 8; }

uint32_t Le32(const Bytes& bytes, size_t at) { return Le16(bytes, at) | Le16(bytes, at + 2) << 16; }

BmpFields ReadFields(const Bytes& bytes, size_t s) {
    // The values fill the struct by position, so their order must follow its declaration. The
    // information header begins at s + 14, and the last read covers s + 50 to s + 53.
    return {Le16(bytes, s + 0),  Le32(bytes, s + 2),  Le16(bytes, s + 6),  Le16(bytes, s + 8),
            Le32(bytes, s + 10), Le32(bytes, s + 14), Le32(bytes, s + 18), Le32(bytes, s + 22),
            Le16(bytes, s + 26), Le16(bytes, s + 28), Le32(bytes, s + 30), Le32(bytes, s + 34),
            Le32(bytes, s + 38), Le32(bytes, s + 42), Le32(bytes, s + 46), Le32(bytes, s + 50)};
}

refhost::Rgba PaletteEntry(const Bytes& bytes, uint32_t index, size_t start) {
    // 54 is the 14-byte file header plus a 40-byte information header, so entry 2 lies at start +
    // 62. A longer header would shift the palette.
    const size_t at = start + 54 + 4 * size_t{index};
    return {bytes.at(at), bytes.at(at + 1), bytes.at(at + 2), bytes.at(at + 3)};
}

refhost::Rgba StoredColour(const refhost::SourceImage& image, int32_t depth, const Bytes& indices, int32_t x,
                           int32_t y) {
    const refhost::Rgba source = image.ColourAt(x, y);
    switch (depth) {
        case kDepth16:
            // Dropping the low three bits matches the unwidened components of StoredPixel: 200
            // becomes 25.
            return {uint8_t(source[0] >> 3), uint8_t(source[1] >> 3), uint8_t(source[2] >> 3), 255};
        case kDepth24:
            return {source[0], source[1], source[2], 255};
        case kDepth32Alpha:
            return source;
        default: {
            if (image.kind == kPixelIndexed) return {source[0], source[1], source[2], 255};
            // An empty result from StoredIndices makes at() throw here.
            const uint32_t index = indices.at(static_cast<size_t>(y) * static_cast<size_t>(image.width) + x);
            return {bmp::Red332(index), bmp::Green332(index), bmp::Blue332(index), 255};
        }
    }
}

// Fills a bottom-first buffer and writes to the output only on success, so a failed decode leaves
// the caller's indices as they were.
bool DecodeRle8(const uint8_t* data, size_t size, int32_t width, int32_t height, Bytes* indices) {
    const size_t w = static_cast<size_t>(width);
    Bytes stored(w * static_cast<size_t>(height), 0);
    size_t at = 0;
    int32_t row = 0;
    size_t x = 0;
    auto put = [&](uint8_t value) {
        // Refusing a pixel beyond the row's width means a run can't wrap into the next row.
        if (row >= height || x >= w) return false;
        stored[static_cast<size_t>(row) * w + x++] = value;
        return true;
    };
    while (at + 2 <= size) {
        const uint8_t first = data[at], second = data[at + 1];
        at += 2;
        // A non-zero first byte is a repeat count: 03 07 gives 7 7 7.
        if (first != 0) {
            for (int i = 0; i < first; ++i)
                if (!put(second)) return false;
            continue;
        }
        if (second == 0 || second == 1) {  // end of line, end of bitmap: the row must be full
            // End of bitmap also closes the last row. At width 3 and height 1, 03 07 00 01 passes,
            // but 03 07 00 00 00 01 fails, since the end of line has already reset x to 0.
            if (x != w) return false;
            ++row;
            x = 0;
            if (second == 1) {
                if (row != height) return false;
                indices->assign(stored.size(), 0);
                for (int32_t r = 0; r < height; ++r)
                    for (size_t i = 0; i < w; ++i)
                        (*indices)[static_cast<size_t>(r) * w + i] =
                            stored[static_cast<size_t>(height - 1 - r) * w + i];
                return true;
            }
            continue;
        }
        if (second == 2) return false;  // the writer never moves by delta
        // Literal runs are padded to an even length: 3 indices take 4 bytes, and the pad byte is
        // skipped but must be present.
        const size_t padded = second + (second & 1u);
        if (at + padded > size) return false;
        for (size_t i = 0; i < second; ++i)
            if (!put(data[at + i])) return false;
        at += padded;
    }
    // The data ran out before an end of bitmap.
    return false;
}

Bytes StoredIndices(const Bytes& bytes, size_t start) {
    const BmpFields fields = ReadFields(bytes, start);
    const int32_t width = static_cast<int32_t>(fields.width), height = static_cast<int32_t>(fields.height);
    const size_t data = start + fields.pixelOffset;
    // This check must precede the subtraction below, which would wrap around if the offset lay
    // past the end.
    if (fields.bitCount != 8 || data > bytes.size()) return {};
    Bytes indices;
    if (fields.compression == 1) {
        if (!DecodeRle8(bytes.data() + data, bytes.size() - data, width, height, &indices)) return {};
        return indices;
    }
    // Rows are padded to a multiple of 4, so width 5 takes 8 bytes; only the first 5 are copied
    // out.
    const size_t rowBytes = (static_cast<size_t>(width) + 3) / 4 * 4;
    if (data + rowBytes * static_cast<size_t>(height) > bytes.size()) return {};
    for (int32_t y = 0; y < height; ++y) {
        const size_t row = data + rowBytes * static_cast<size_t>(height - 1 - y);
        indices.insert(indices.end(), bytes.begin() + static_cast<std::ptrdiff_t>(row),
                       bytes.begin() + static_cast<std::ptrdiff_t>(row) + width);
    }
    return indices;
}

refhost::Rgba StoredPixel(const Bytes& bytes, int32_t x, int32_t y, size_t start) {
    const BmpFields fields = ReadFields(bytes, start);
    const size_t bytesPerPixel = fields.bitCount / 8;
    const size_t rowBytes = (fields.width * bytesPerPixel + 3) / 4 * 4;
    // Row 0 from the top is the last one stored, hence height - 1 - y.
    const size_t at = start + fields.pixelOffset + rowBytes * (fields.height - 1 - static_cast<size_t>(y)) +
                      bytesPerPixel * static_cast<size_t>(x);
    if (fields.bitCount == 16) {
        const uint32_t value = Le16(bytes, at);
        // Five bits each, red highest: 0x7C00 gives 31, 0, 0. The top bit is returned as 0 or 1 in
        // the alpha place.
        return {static_cast<uint8_t>((value >> 10) & 31), static_cast<uint8_t>((value >> 5) & 31),
                static_cast<uint8_t>(value & 31), static_cast<uint8_t>(value >> 15)};
    }
    // Stored order is blue, green, red, so the bytes are swapped to put red first, unlike
    // PaletteEntry, which keeps the stored order.
    return {bytes.at(at + 2), bytes.at(at + 1), bytes.at(at), fields.bitCount == 32 ? bytes.at(at + 3) : uint8_t{255}};
}

std::string Checksum(const Bytes& bytes) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint8_t byte : bytes) {
        // FNV-1a needs the XOR before the multiplication, and relies on unsigned overflow wrapping
        // at 64 bits. Empty input returns the starting value.
        hash ^= byte;
        hash *= 0x100000001B3ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string Hex(const Bytes& bytes) {
    std::string text;
    // Room for a space, two digits and the terminating zero.
    char byte[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += byte;
    }
    return text;
}

}  // namespace testing

namespace doctest {

String StringMaker<std::vector<uint8_t>>::convert(const std::vector<uint8_t>& bytes) {
    // The checksum below covers all the bytes, so strings that differ only after the first 24
    // still print differently.
    const size_t shown = bytes.size() < 24 ? bytes.size() : 24;
    std::string text = std::to_string(bytes.size()) + " bytes [" +
                       testing::Hex(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(shown)));
    text += (shown < bytes.size() ? " ...] checksum " : "] checksum ") + testing::Checksum(bytes);
    return String(text.c_str());
}

String StringMaker<refhost::Rgba>::convert(const refhost::Rgba& colour) {
    // std::to_string promotes each component to int, so it prints as a number and not as a
    // character.
    const std::string text = "(" + std::to_string(colour[0]) + ", " + std::to_string(colour[1]) + ", " +
                             std::to_string(colour[2]) + ", " + std::to_string(colour[3]) + ")";
    return String(text.c_str());
}

String StringMaker<std::vector<int32_t>>::convert(const std::vector<int32_t>& values) {
    std::string text = "{";
    // The separator goes before every value but the first: 1 and 2 give {1, 2}, an empty list {}.
    for (size_t i = 0; i < values.size(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(values[i]);
    return String((text + "}").c_str());
}

}  // namespace doctest
