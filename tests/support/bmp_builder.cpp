/*
 * Builds BMP files in memory, byte by byte, from field values that a test chooses. BuildBmp lays
 * out the headers, masks, palette, gap and pixel data and writes the values as given, without
 * checking that they agree. The pixel data is made beforehand: PadRows turns plain rows into
 * stored ones, and EncodeRle8 and EncodeRle4 compress indices through one shared template.
 * SmallFixtures puts these parts together into a named set of small files covering the header
 * sizes, depths and compressions. Nothing is kept between calls, so the same input gives the same
 * bytes.
 */
#include "tests/support/bmp_builder.h"

#include <algorithm>

namespace fixtures {
namespace {

// Low byte first, as BMP stores its integers; bits above the low 16 are dropped.
void Put16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(Bytes& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
// Overwrites four bytes that must already be in the buffer; it does not grow it.
void Set32(Bytes& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// The file size and pixel offset are known only once the rest is laid out, so zeros hold their
// places until the end.
Bytes BuildBmp(const BmpFields& bmpFields) {
    Bytes out = {'B', 'M'};
    Put32(out, 0);  // file size, below
    Put32(out, 0);
    Put32(out, 0);  // pixel offset, below
    // The 12-byte header has 16-bit sizes, no compression field or anything after it, and palette
    // entries of three bytes instead of four.
    const bool core = bmpFields.headerSize == 12;
    Bytes info;
    Put32(info, bmpFields.headerSize);
    if (core) {
        Put16(info, static_cast<uint32_t>(bmpFields.width) & 0xFFFF);
        Put16(info, static_cast<uint32_t>(bmpFields.height) & 0xFFFF);
        Put16(info, bmpFields.planes);
        Put16(info, bmpFields.bitsPerPixel);
    } else {
        Put32(info, static_cast<uint32_t>(bmpFields.width));
        // A negative height goes out in two's complement, -2 as 0xFFFFFFFE, which marks rows
        // stored top down.
        Put32(info, static_cast<uint32_t>(bmpFields.height));
        Put16(info, bmpFields.planes);
        Put16(info, bmpFields.bitsPerPixel);
        Put32(info, bmpFields.compression);
        Put32(info, bmpFields.imageSize);
        Put32(info, static_cast<uint32_t>(bmpFields.xPixelsPerMetre));
        Put32(info, static_cast<uint32_t>(bmpFields.yPixelsPerMetre));
        Put32(info, bmpFields.colorsUsed);
        Put32(info, bmpFields.colorsImportant);
        const uint32_t size = bmpFields.headerSize;
        if (size == 52 || size == 56 || size == 108 || size == 124) {
            // Missing masks become 0. From here the longest form is written in full: 40 bytes, 16
            // of masks, 4 of colour space, 52 of zeros and three 4-byte fields make 124, which is
            // then cut to the size asked for. At 52 bytes the fourth mask falls away.
            for (size_t i = 0; i < 4; ++i) Put32(info, i < bmpFields.headerMasks.size() ? bmpFields.headerMasks[i] : 0);
            Put32(info, bmpFields.colorSpace);
            info.resize(info.size() + 36 + 12 + 4, 0);  // end points, gamma, rendering intent
            Put32(info, bmpFields.profileOffset);
            Put32(info, bmpFields.profileSize);
            Put32(info, 0);
        }
        // Cuts or fills the header to its stated size: 16 ends right after the bit count, 64 adds
        // 24 zeros. Beyond this range the size field is still written as given, but the header
        // keeps its 40 bytes.
        if (size >= 16 && size <= 124) info.resize(size, 0);
    }
    out.insert(out.end(), info.begin(), info.end());
    for (uint32_t mask : bmpFields.masks) Put32(out, mask);
    // Entries are held as red, green, blue and stored the other way round.
    for (const Rgb& entry : bmpFields.palette) {
        out.push_back(entry[2]);
        out.push_back(entry[1]);
        out.push_back(entry[0]);
        if (!core) out.push_back(0);
    }
    // The filler is not zero, so a reader that ignores the pixel offset picks up wrong pixels
    // instead of plausible black ones.
    out.insert(out.end(), bmpFields.gap, 0xA5);
    const uint32_t offset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), bmpFields.pixels.begin(), bmpFields.pixels.end());
    // A value set by the caller wins over the real one, so a test can build a file whose size or
    // offset does not match its content.
    Set32(out, 2, bmpFields.fileSize.value_or(static_cast<uint32_t>(out.size())));
    Set32(out, 10, bmpFields.pixelOffset.value_or(offset));
    return out;
}

// Rounds up to whole bytes, then to a multiple of 4: 5 pixels at 4 bits are 20 bits, 3 bytes, 4
// stored. The product is computed in 64 bits, but the result must fit in 32.
uint32_t StoredRowBytes(int64_t width, uint32_t bits) {
    return static_cast<uint32_t>(((width * bits + 7) / 8 + 3) / 4 * 4);
}

Bytes PadRows(const std::vector<Bytes>& rows) {
    Bytes out;
    for (const Bytes& row : rows) {
        out.insert(out.end(), row.begin(), row.end());
        // The outer remainder matters for rows that are already a multiple of 4, which would
        // otherwise get four extra bytes.
        out.insert(out.end(), (4 - row.size() % 4) % 4, 0);
    }
    return out;
}

namespace {

// Runs where an index repeats at least three times (or the row has fewer
// than three pixels left), literal runs up to the next such repeat, as
// `literal` lays them out; an end of line after each row, an end of bitmap.
template <class Literal>
Bytes EncodeRle(const uint8_t* indices, uint32_t width, uint32_t height, uint8_t (*runValue)(uint8_t),
                Literal literal) {
    Bytes out;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = indices + static_cast<size_t>(y) * width;
        uint32_t x = 0;
        while (x < width) {
            uint32_t run = 1;
            while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
            // The last one or two pixels go out as runs even when they differ, because a literal
            // length of 1 or 2 would be read as the end-of-bitmap or delta code. A row of 5, 6
            // becomes 1 5 1 6.
            if (run >= 3 || width - x < 3) {
                out.push_back(static_cast<uint8_t>(run));
                out.push_back(runValue(row[x]));
                x += run;
                continue;
            }
            uint32_t length = 0;
            while (x + length < width && length < 255 &&
                   !(x + length + 2 < width && row[x + length] == row[x + length + 1] &&
                     row[x + length] == row[x + length + 2]))
                ++length;
            // A repeat can begin after one or two pixels, too soon for a literal run, so the run
            // takes pixels from the repeat. In 1 1 2 2 2 the scan stops at 2; the literal becomes
            // 1 1 2 and the rest a run of two. At least three pixels remain here, since shorter
            // tails took the branch above.
            if (length < 3) length = std::min<uint32_t>(3, width - x);
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(length));
            literal(out, row + x, length);
            x += length;
        }
        // Written after the last row too, so the data ends 0 0 0 1.
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    return out;
}

}  // namespace

Bytes EncodeRle8(const uint8_t* indices, uint32_t width, uint32_t height) {
    return EncodeRle(indices, width, height, [](uint8_t v) { return v; },
                     [](Bytes& out, const uint8_t* pixels, uint32_t length) {
                         out.insert(out.end(), pixels, pixels + length);
                         // Literal runs fill an even number of bytes, so three indices take four;
                         // the length byte still says 3.
                         if (length % 2 != 0) out.push_back(0);
                     });
}

Bytes EncodeRle4(const uint8_t* indices, uint32_t width, uint32_t height) {
    // Times 17 puts the index in both halves of the byte, 10 as 0xAA, because an RLE4 run
    // alternates between the two halves.
    return EncodeRle(indices, width, height, [](uint8_t v) { return static_cast<uint8_t>((v & 15) * 17); },
                     [](Bytes& out, const uint8_t* pixels, uint32_t length) {
                         for (uint32_t i = 0; i < length; i += 2)
                             out.push_back(static_cast<uint8_t>(((pixels[i] & 15) << 4) |
                                                                (i + 1 < length ? pixels[i + 1] & 15 : 0)));
                         // The padding depends on the bytes, not the pixels: 5 pixels fill 3 bytes
                         // and need one more, 3 pixels fill 2 and need none.
                         if ((length + 1) / 2 % 2 != 0) out.push_back(0);
                     });
}

namespace {

// Red rises from 0 to 255 while blue falls, and green steps by 37 and wraps at 256, so entry 7 has
// green 3. Needs at least two entries because it divides by entries - 1.
std::vector<Rgb> Ramp(uint32_t entries) {
    std::vector<Rgb> palette;
    for (uint32_t i = 0; i < entries; ++i)
        palette.push_back({static_cast<uint8_t>(i * 255 / (entries - 1)), static_cast<uint8_t>(i * 37),
                           static_cast<uint8_t>(255 - i * 255 / (entries - 1))});
    return palette;
}

// Rows of a small pattern at `bits` bits per pixel, for `width` pixels.
Bytes Pattern(int32_t width, int32_t height, uint32_t bits) {
    std::vector<Bytes> rows;
    uint32_t rowBytes = static_cast<uint32_t>((int64_t{width} * bits + 7) / 8);
    for (int32_t y = 0; y < height; ++y) {
        Bytes row(rowBytes);
        // The formula also fills bits beyond the width: five 1-bit pixels use only the top five
        // bits of 00000101, the first row's byte.
        for (uint32_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(y * 29 + i * 71 + 5);
        rows.push_back(row);
    }
    return PadRows(rows);
}

}  // namespace

std::vector<NamedFile> SmallFixtures() {
    std::vector<NamedFile> files;
    for (uint32_t bits : {1u, 2u, 4u, 8u, 16u, 24u, 32u}) {
        BmpFields bmpFields;
        bmpFields.width = 5;
        bmpFields.height = 3;
        bmpFields.bitsPerPixel = static_cast<uint16_t>(bits);
        if (bits <= 8) bmpFields.palette = Ramp(1u << bits);
        bmpFields.pixels = Pattern(bmpFields.width, bmpFields.height, bits);
        files.push_back({"info" + std::to_string(bits) + ".bmp", BuildBmp(bmpFields)});
        // Only the header size changes; the second file has the same palette colours and pixels in
        // the 12-byte form.
        bmpFields.headerSize = 12;
        files.push_back({"core" + std::to_string(bits) + ".bmp", BuildBmp(bmpFields)});
    }
    BmpFields topDown;
    topDown.width = 3;
    topDown.height = -2;
    // The pattern is for 24 bits while bitsPerPixel is left at its default, so the two have to
    // agree.
    topDown.pixels = Pattern(3, 2, 24);
    files.push_back({"top_down24.bmp", BuildBmp(topDown)});

    BmpFields fields;
    fields.width = 3;
    fields.height = 2;
    fields.bitsPerPixel = 16;
    fields.compression = 3;
    fields.masks = {0xF800, 0x07E0, 0x001F};
    fields.pixels = Pattern(3, 2, 16);
    files.push_back({"fields565.bmp", BuildBmp(fields)});
    // Reuses the 16-bit fields; compression 3 stays, so the masks still follow the header.
    fields.bitsPerPixel = 32;
    fields.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
    fields.pixels = Pattern(3, 2, 32);
    files.push_back({"fields101010.bmp", BuildBmp(fields)});

    // The later headers: masks held in the header or after it, alpha masks,
    // compression 6, a colour profile before the pixels, the OS/2 header and
    // a shortened form of it.
    struct Later {
        const char* name;
        uint32_t headerSize;
        uint16_t bits;
        uint32_t compression;
        std::vector<uint32_t> held, after;
    };
    const Later later[] = {
        {"v2_565.bmp", 52, 16, 3, {0xF800, 0x07E0, 0x001F}, {}},
        {"v3_4444.bmp", 56, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, {}},
        {"v4_1555.bmp", 108, 16, 0, {0, 0, 0, 0x8000}, {}},
        {"v5_profile32.bmp", 124, 32, 3, {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF}, {}},
        {"alpha_fields32.bmp", 40, 32, 6, {}, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
    };
    for (const Later& row : later) {
        BmpFields bmpFields;
        bmpFields.headerSize = row.headerSize;
        bmpFields.width = 3;
        bmpFields.height = 2;
        bmpFields.bitsPerPixel = row.bits;
        bmpFields.compression = row.compression;
        bmpFields.headerMasks = row.held;
        bmpFields.masks = row.after;
        if (row.headerSize == 124) {
            bmpFields.colorSpace = 0x4D424544;  // 'MBED'
            // The profile offset counts from the start of the info header, so 124 points just past
            // it, at the gap, whose 8 bytes stand in for the profile.
            bmpFields.profileOffset = 124;
            bmpFields.profileSize = 8;
            bmpFields.gap = 8;
        }
        bmpFields.pixels = Pattern(3, 2, row.bits);
        files.push_back({row.name, BuildBmp(bmpFields)});
    }
    for (uint32_t size : {64u, 16u}) {
        BmpFields os2;
        os2.headerSize = size;
        os2.width = 5;
        os2.height = 3;
        os2.bitsPerPixel = 8;
        os2.palette = Ramp(256);
        os2.pixels = Pattern(5, 3, 8);
        files.push_back({"os2_" + std::to_string(size) + ".bmp", BuildBmp(os2)});
    }

    BmpFields rle8;
    rle8.width = 6;
    rle8.height = 3;
    rle8.bitsPerPixel = 8;
    rle8.compression = 1;
    rle8.palette = Ramp(256);
    // Row 0 is three pixels of index 7 and a padded literal 1 2 3. The delta 2, 1 then moves from
    // the start of row 1 to column 2 of row 2, leaving row 1 without pixels, and four pixels of
    // index 9 complete the last row.
    rle8.pixels = {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 4, 9, 0, 0, 0, 1};
    files.push_back({"rle8.bmp", BuildBmp(rle8)});

    BmpFields rle4;
    rle4.width = 7;
    rle4.height = 2;
    rle4.bitsPerPixel = 4;
    rle4.compression = 2;
    rle4.palette = Ramp(16);
    // The literal of three pixels fills two bytes and so takes no padding. The delta 1, 0 skips
    // one pixel within its row, and the run after it alternates 12 and 13. The bitmap ends without
    // an end-of-line code before it.
    rle4.pixels = {5, 0xAB, 0, 3, 0x12, 0x30, 0, 0, 0, 2, 1, 0, 2, 0xCD, 0, 1};
    files.push_back({"rle4.bmp", BuildBmp(rle4)});
    return files;
}

}  // namespace fixtures
