/*
 * Makes the wide BMP files from seeded noise, joins them to the small fixtures, and holds the
 * checksums expected when each is decoded. Pixels and palettes come from Noise, so a changed seed,
 * width or generator step changes the files and with them the checksums in GoldenReads.
 * WideFixtures fills in recipes for BuildBmp; the RLE files bring their own encoded pixels, the
 * others get noise rows. The names given there are the keys that the table of reads uses.
 */
#include "tests/support/golden_files.h"

namespace testing {
namespace {

using fixtures::Bytes;

// Bytes that look random and are the same everywhere.
Bytes Noise(size_t count, uint32_t seed) {
    Bytes bytes(count);
    // A state of 0 would stay 0 through every shift and xor below. The + 1 keeps seed 0 clear of
    // that: it starts from state 1.
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Takes bits 11 to 18 of the state. For seed 0 the first state is 0x42021, so the first
        // byte is 0x84.
        b = static_cast<uint8_t>(state >> 11);
    }
    return bytes;
}

// `height` stored rows of `width` pixels of `bits` bits, noise throughout.
Bytes NoiseRows(int32_t width, int32_t height, uint32_t bits, uint32_t seed) {
    // Each row has its own seed, seed + y, so rows differ from one another; files with
    // neighbouring seeds do share some row noise.
    std::vector<Bytes> rows;
    for (int32_t y = 0; y < height; ++y)
        rows.push_back(Noise(fixtures::StoredRowBytes(width, bits), seed + static_cast<uint32_t>(y)));
    return fixtures::PadRows(rows);
}

// Three noise bytes make one entry, taken in order; nothing keeps two entries from being the same
// colour.
std::vector<fixtures::Rgb> NoisePalette(uint32_t entries, uint32_t seed) {
    const Bytes bytes = Noise(3 * size_t{entries}, seed);
    std::vector<fixtures::Rgb> palette;
    for (uint32_t i = 0; i < entries; ++i) palette.push_back({bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
    return palette;
}

// An RLE4 row of `width` (at least 112) pixels: an encoded run of two
// alternating colours, an absolute run of 61 pixels, and a run to the end.
void AppendRle4Row(Bytes& out, uint32_t width, uint32_t seed) {
    // 61 pixels at two a byte need 31 bytes; the low half of the last one is not used.
    const Bytes absolute = Noise(31, seed);
    // These two runs cover 111 pixels. A smaller width would make the unsigned subtraction below
    // wrap to a huge count.
    const uint32_t first = 50, literal = 61;
    // The two halves of the byte are the alternating colours: seed 0 gives 0x1E, colours 1 and 14,
    // and seed 2 gives 0x20, colours 2 and 0.
    out.insert(out.end(), {static_cast<uint8_t>(first), static_cast<uint8_t>(0x1E + seed)});
    // After a zero byte, a count of 3 or more starts an absolute run; 0, 1 and 2 are escape codes.
    out.insert(out.end(), {0, static_cast<uint8_t>(literal)});
    out.insert(out.end(), absolute.begin(), absolute.end());
    out.push_back(0);  // the absolute run's 31 bytes padded to a whole word
    // A run's count is a single byte, so longer remainders are split at 255. Width 301 leaves 190
    // pixels, which fit in one run of colour 7.
    for (uint32_t left = width - first - literal; left > 0;) {
        const uint32_t run = left > 255 ? 255 : left;
        out.insert(out.end(), {static_cast<uint8_t>(run), static_cast<uint8_t>(0x77)});
        left -= run;
    }
    // Zero, zero is the end-of-line code.
    out.insert(out.end(), {0, 0});
}

}  // namespace

std::vector<fixtures::NamedFile> WideFixtures() {
    constexpr int32_t kWidth = 301, kHeight = 3;
    std::vector<fixtures::NamedFile> files;
    // The recipe is taken by value, so the size and pixels set here do not reach the caller's
    // copy, which can be changed a little and added again. Noise is made only when the recipe has
    // no pixels; the RLE recipes bring theirs, and their seed of 0 goes unused.
    const auto add = [&files](const char* name, fixtures::BmpFields recipe, uint32_t seed) {
        recipe.width = kWidth;
        recipe.height = kHeight;
        if (recipe.pixels.empty()) recipe.pixels = NoiseRows(kWidth, kHeight, recipe.bitsPerPixel, seed);
        files.push_back({name, fixtures::BuildBmp(recipe)});
    };
    fixtures::BmpFields rgb;
    rgb.bitsPerPixel = 24;
    add("wide24.bmp", rgb, 1);
    rgb.bitsPerPixel = 32;
    add("wide32.bmp", rgb, 2);  // fourth bytes not all zero: alpha

    // One recipe is altered step by step for the next four files, so their order matters: whatever
    // a step does not reset carries over.
    fixtures::BmpFields fields;
    fields.bitsPerPixel = 16;
    add("wide555.bmp", fields, 3);
    // Compression 3 means that the channel masks are given explicitly, here 5, 6 and 5 bits.
    fields.compression = 3;
    fields.masks = {0xF800, 0x07E0, 0x001F};
    add("wide565.bmp", fields, 4);
    // A 56-byte header has room for the masks, alpha included, so they move from the separate list
    // into the header.
    fields.headerSize = 56;
    fields.masks.clear();
    fields.headerMasks = {0x0F00, 0x00F0, 0x000F, 0xF000};
    add("wide4444.bmp", fields, 5);
    // Back to the short header with separate masks. Compression 3 is still set; the three 10-bit
    // masks cover 30 bits and leave the top two unassigned.
    fields.headerSize = 40;
    fields.headerMasks.clear();
    fields.bitsPerPixel = 32;
    fields.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
    add("wide101010.bmp", fields, 6);

    for (uint16_t bits : {1, 4, 8}) {
        fixtures::BmpFields indexed;
        indexed.bitsPerPixel = bits;
        // 2, 16 or 256 entries, one for each value an index can take, so any noise pixel has a
        // colour.
        indexed.palette = NoisePalette(1u << bits, 7 + bits);
        add(bits == 1 ? "wide1.bmp" : bits == 4 ? "wide4.bmp" : "wide8.bmp", indexed, 8 + bits);
    }

    // RLE8: long runs, long literal runs and short ones, through the encoder
    // of the fixtures.
    Bytes indices(size_t{kWidth} * kHeight);
    const Bytes noise = Noise(indices.size(), 20);
    // Blocks of 90 indices alternate between one repeated value and noise: 0 to 89 are all 0, 90
    // to 179 are noise, 180 to 269 are all 2. The blocks ignore row ends, so at width 301 the
    // noise from 270 to 359 continues into the second row.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = (i / 90) % 2 == 0 ? static_cast<uint8_t>(i / 90) : noise[i];
    fixtures::BmpFields rle8;
    rle8.bitsPerPixel = 8;
    rle8.compression = 1;
    rle8.palette = NoisePalette(256, 21);
    rle8.pixels = fixtures::EncodeRle8(indices.data(), kWidth, kHeight);
    add("wide_rle8.bmp", rle8, 0);

    fixtures::BmpFields rle4;
    rle4.bitsPerPixel = 4;
    rle4.compression = 2;
    rle4.palette = NoisePalette(16, 22);
    // The row number is the seed, which changes the alternating colours and the absolute run from
    // row to row.
    for (uint32_t y = 0; y < kHeight; ++y) AppendRle4Row(rle4.pixels, kWidth, y);
    // Zero, one is the end-of-bitmap code, after the last row's end of line.
    rle4.pixels.insert(rle4.pixels.end(), {0, 1});
    add("wide_rle4.bmp", rle4, 0);
    return files;
}

std::vector<fixtures::NamedFile> ReadFixtures() {
    std::vector<fixtures::NamedFile> files = fixtures::SmallFixtures();
    // The list is a temporary that lives until the loop ends, so its files can be moved out
    // instead of copied.
    for (fixtures::NamedFile& file : WideFixtures()) files.push_back(std::move(file));
    return files;
}

// Files that hold the same picture under different headers share checksums: info8, core8, os2_64
// and os2_16 agree in both kinds, as do fields565 and v2_565. A change that alters only one of
// such a group therefore points at header handling rather than at pixel decoding.
const std::vector<GoldenRead>& GoldenReads() {
    // The first kind offered, and then RGB and RGBA where they differ from it.
    static const std::vector<GoldenRead> reads = {
        {"info1.bmp", -1, kPixelIndexed, "2c5284e1afd07040"},
        {"info1.bmp", kPixelRGB, kPixelRGB, "9b6bd3267f59721c"},
        {"core1.bmp", -1, kPixelIndexed, "2c5284e1afd07040"},
        {"core1.bmp", kPixelRGB, kPixelRGB, "9b6bd3267f59721c"},
        {"info2.bmp", -1, kPixelIndexed, "2519af781327a85d"},
        {"info2.bmp", kPixelRGB, kPixelRGB, "e02c6cf8744ea0a5"},
        {"core2.bmp", -1, kPixelIndexed, "2519af781327a85d"},
        {"core2.bmp", kPixelRGB, kPixelRGB, "e02c6cf8744ea0a5"},
        {"info4.bmp", -1, kPixelIndexed, "fab596e479f92bd2"},
        {"info4.bmp", kPixelRGB, kPixelRGB, "ba4b37f537e31564"},
        {"core4.bmp", -1, kPixelIndexed, "fab596e479f92bd2"},
        {"core4.bmp", kPixelRGB, kPixelRGB, "ba4b37f537e31564"},
        {"info8.bmp", -1, kPixelIndexed, "c3620b0206a2782f"},
        {"info8.bmp", kPixelRGB, kPixelRGB, "23877799d4ed49e0"},
        {"core8.bmp", -1, kPixelIndexed, "c3620b0206a2782f"},
        {"core8.bmp", kPixelRGB, kPixelRGB, "23877799d4ed49e0"},
        {"info16.bmp", -1, kPixelRGB, "071628682e0c7ce6"},
        {"core16.bmp", -1, kPixelRGB, "071628682e0c7ce6"},
        {"info24.bmp", -1, kPixelRGB, "883bc6c1d255fcf8"},
        {"info24.bmp", kPixelRGBA, kPixelRGBA, "efb6a34233ee7c27"},
        {"core24.bmp", -1, kPixelRGB, "883bc6c1d255fcf8"},
        {"core24.bmp", kPixelRGBA, kPixelRGBA, "efb6a34233ee7c27"},
        {"info32.bmp", -1, kPixelRGBA, "4cc1354843f44f79"},
        {"info32.bmp", kPixelRGB, kPixelRGB, "8de49faf8761713c"},
        {"core32.bmp", -1, kPixelRGBA, "4cc1354843f44f79"},
        {"core32.bmp", kPixelRGB, kPixelRGB, "8de49faf8761713c"},
        {"top_down24.bmp", -1, kPixelRGB, "8b895ca7998ace3a"},
        {"top_down24.bmp", kPixelRGBA, kPixelRGBA, "8c8ecc43afc5674c"},
        {"fields565.bmp", -1, kPixelRGB, "41356035f1f4437e"},
        {"fields101010.bmp", -1, kPixelRGB, "9d8b6c91b93f3a13"},  // the colours reach the top byte: no alpha
        {"v2_565.bmp", -1, kPixelRGB, "41356035f1f4437e"},
        {"v3_4444.bmp", -1, kPixelRGBA, "1d838cf1832cf77a"},
        {"v3_4444.bmp", kPixelRGB, kPixelRGB, "d7e48765bfb96e1c"},
        {"v4_1555.bmp", -1, kPixelRGBA, "d8570606baf0360e"},
        {"v4_1555.bmp", kPixelRGB, kPixelRGB, "ce0ceffa52f01a69"},
        {"v5_profile32.bmp", -1, kPixelRGBA, "847207f373636915"},
        {"v5_profile32.bmp", kPixelRGB, kPixelRGB, "bb08fda26d67e618"},
        {"alpha_fields32.bmp", -1, kPixelRGBA, "cf83db720d7cb265"},
        {"alpha_fields32.bmp", kPixelRGB, kPixelRGB, "63d945e2dd427068"},
        {"os2_64.bmp", -1, kPixelIndexed, "c3620b0206a2782f"},
        {"os2_64.bmp", kPixelRGB, kPixelRGB, "23877799d4ed49e0"},
        {"os2_16.bmp", -1, kPixelIndexed, "c3620b0206a2782f"},
        {"os2_16.bmp", kPixelRGB, kPixelRGB, "23877799d4ed49e0"},
        {"rle8.bmp", -1, kPixelIndexed, "4484df5c8656c790"},
        {"rle8.bmp", kPixelRGB, kPixelRGB, "421603256ca434fc"},
        {"rle4.bmp", -1, kPixelIndexed, "d7fc44e593936296"},
        {"rle4.bmp", kPixelRGB, kPixelRGB, "5f8a5dba288adc9b"},
        {"wide24.bmp", -1, kPixelRGB, "8e1695fe7ea32827"},
        {"wide24.bmp", kPixelRGBA, kPixelRGBA, "218e632f01ee2cf8"},
        {"wide32.bmp", -1, kPixelRGBA, "baea86881362c08f"},
        {"wide32.bmp", kPixelRGB, kPixelRGB, "2bae97f871a51ae4"},
        {"wide555.bmp", -1, kPixelRGB, "9102efd78d79d66c"},
        {"wide565.bmp", -1, kPixelRGB, "f3ce5fac6e2baede"},
        {"wide4444.bmp", -1, kPixelRGBA, "5b3b229e17f58fa9"},
        {"wide4444.bmp", kPixelRGB, kPixelRGB, "9410dc92cf570e36"},
        {"wide101010.bmp", -1, kPixelRGB, "ba41c93518a7750d"},
        {"wide1.bmp", -1, kPixelIndexed, "6a335b8d1619e17d"},
        {"wide1.bmp", kPixelRGB, kPixelRGB, "d815b04f117d1091"},
        {"wide4.bmp", -1, kPixelIndexed, "3d0a958c8c11d336"},
        {"wide4.bmp", kPixelRGB, kPixelRGB, "e7c4128e6c1b5768"},
        {"wide8.bmp", -1, kPixelIndexed, "7955218deb541a1e"},
        {"wide8.bmp", kPixelRGB, kPixelRGB, "f187348033ef67a2"},
        {"wide_rle8.bmp", -1, kPixelIndexed, "876e745c04e00b8c"},
        {"wide_rle8.bmp", kPixelRGB, kPixelRGB, "952aefebd29b44d1"},
        {"wide_rle4.bmp", -1, kPixelIndexed, "869ce6e5e9fe67c3"},
        {"wide_rle4.bmp", kPixelRGB, kPixelRGB, "a3d20466c773a164"},
    };
    return reads;
}

}  // namespace testing
