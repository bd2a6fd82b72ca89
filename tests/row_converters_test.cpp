// The row converters: exact reads and writes for a count, palette lookups,
// and bit fields of every width, including masks no writer would choose.
#include "pixels/row_converters.h"
#include "tests/support/expand_indexed_reference.h"

#include <doctest/doctest.h>

#include <cstring>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

// Output buffers are filled with this before a converter runs; a byte past the expected end that
// no longer holds it shows a write too far.
constexpr uint8_t kGuard = 0xCD;

// Each channel is a different function of the index, so a wrong index or swapped channels show up
// in the result. Multiplying by 257 puts the same byte in both halves of the 16-bit value (7 gives
// 0x0707), so the expected 8-bit value is the same whichever half a converter takes.
PixelFormatInfo Palette() {
    PixelFormatInfo format{};
    for (int i = 0; i < kPaletteSlots; ++i) {
        format.palette[i].red = static_cast<uint16_t>(i * 257);
        format.palette[i].green = static_cast<uint16_t>((255 - i) * 257);
        format.palette[i].blue = static_cast<uint16_t>((i ^ 0x55) * 257);
    }
    return format;
}

// Runs an indexed converter on `source` with guard bytes around both buffers
// and returns what it wrote; fails the test on a write past count * 3.
using Expand = void (*)(uint8_t*, const uint8_t*, uint32_t, const PixelFormatInfo*);
Bytes RunExpand(Expand expand, const Bytes& source, uint32_t count) {
    static const PixelFormatInfo format = Palette();
    // The eight spare bytes follow the pixels; with a count of 0 the whole buffer is guard, so
    // even one written byte fails the test.
    Bytes out(count * 3 + 8, kGuard);
    expand(out.data(), source.data(), count, &format);
    for (size_t i = count * 3; i < out.size(); ++i) REQUIRE(out[i] == kGuard);
    out.resize(count * 3);
    return out;
}

// The bytes expected for a list of indices, by the same three formulas as Palette but without
// going through it: index 7 gives 7, 248, 0x52. The two must be changed together.
Bytes Rgb(std::initializer_list<int> indices) {
    Bytes out;
    for (int i : indices) {
        out.push_back(static_cast<uint8_t>(i));
        out.push_back(static_cast<uint8_t>(255 - i));
        out.push_back(static_cast<uint8_t>(i ^ 0x55));
    }
    return out;
}

// Lays the pixels out low byte first, so 0x7C00 becomes 00 7C and the masks apply to the value as
// the tests write it. Four guard bytes follow the output and are checked before being cut off.
Bytes Unpack16(std::initializer_list<uint16_t> pixels, uint32_t r, uint32_t g, uint32_t b) {
    Bytes source;
    for (uint16_t p : pixels) {
        source.push_back(static_cast<uint8_t>(p));
        source.push_back(static_cast<uint8_t>(p >> 8));
    }
    Bytes out(pixels.size() * 3 + 4, kGuard);
    bmp::UnpackMasked16ToRGB(out.data(), source.data(), static_cast<uint32_t>(pixels.size()), r, g, b);
    for (size_t i = pixels.size() * 3; i < out.size(); ++i) REQUIRE(out[i] == kGuard);
    out.resize(pixels.size() * 3);
    return out;
}

// RGBA from 16-bit pixels; its colour bytes must equal the RGB converter's.
Bytes Unpack16Rgba(std::initializer_list<uint16_t> pixels, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    Bytes source;
    for (uint16_t p : pixels) {
        source.push_back(static_cast<uint8_t>(p));
        source.push_back(static_cast<uint8_t>(p >> 8));
    }
    Bytes out(pixels.size() * 4 + 4, kGuard);
    bmp::UnpackMasked16ToRGBA(out.data(), source.data(), static_cast<uint32_t>(pixels.size()), r, g, b, a);
    for (size_t i = pixels.size() * 4; i < out.size(); ++i) REQUIRE(out[i] == kGuard);
    out.resize(pixels.size() * 4);
    // The RGB converter gets the same pixels and masks. Only bytes 0 to 2 of each four are
    // compared with it; alpha has no counterpart there and is left to the caller's expected bytes.
    const Bytes rgb = Unpack16(pixels, r, g, b);
    for (size_t i = 0; i < pixels.size(); ++i)
        CHECK(Bytes(out.begin() + 4 * i, out.begin() + 4 * i + 3) == Bytes(rgb.begin() + 3 * i, rgb.begin() + 3 * i + 3));
    return out;
}

// Sends one pixel, low byte first, through both 32-bit converters and returns the RGBA result. The
// RGB output has to agree in its three colour bytes, so each expected value in the tests covers
// both converters.
Bytes Unpack32(uint32_t pixel, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    uint8_t source[4] = {static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel >> 16),
                         static_cast<uint8_t>(pixel >> 24)};
    Bytes rgba(4 + 4, kGuard), rgb(3 + 4, kGuard);
    bmp::UnpackMasked32ToRGBA(rgba.data(), source, 1, r, g, b, a);
    bmp::UnpackMasked32ToRGB(rgb.data(), source, 1, r, g, b);
    REQUIRE(rgba[4] == kGuard);
    REQUIRE(rgb[3] == kGuard);
    CHECK(std::memcmp(rgba.data(), rgb.data(), 3) == 0);
    rgba.resize(4);
    return rgba;
}

}  // namespace

TEST_CASE("indexed rows read only the bytes the count needs and write count * 3") {
    // The byte after the last one needed is left out of the buffer's
    // reach: ASan reports a read of it.
    CHECK(RunExpand(testing::ExpandIndexed8, {7, 200}, 2) == Rgb({7, 200}));
    // The high half of a byte is the first pixel: 0x3C gives 3 then 12, and of 0x50 only the 5 is
    // used because the count is odd.
    CHECK(RunExpand(testing::ExpandIndexed4, {0x3C, 0x50}, 3) == Rgb({3, 12, 5}));
    // 0x1B is 00 01 10 11 in binary; a count of 2 stops halfway through the byte and leaves 2 and
    // 3 unwritten.
    CHECK(RunExpand(testing::ExpandIndexed2, {0x1B}, 2) == Rgb({0, 1}));
    CHECK(RunExpand(testing::ExpandIndexed2, {0x1B, 0xE4}, 6) == Rgb({0, 1, 2, 3, 3, 2}));
    CHECK(RunExpand(testing::ExpandIndexed1, {0xA0}, 3) == Rgb({1, 0, 1}));
    CHECK(RunExpand(testing::ExpandIndexed1, {0x81}, 8) == Rgb({1, 0, 0, 0, 0, 0, 0, 1}));
    // The ninth pixel is the top bit of a second byte, the first count at which one byte is no
    // longer enough.
    CHECK(RunExpand(testing::ExpandIndexed1, {0x00, 0x80}, 9) == Rgb({0, 0, 0, 0, 0, 0, 0, 0, 1}));
    // With no pixels the source pointer may be null, so the converter must not read through it.
    CHECK(RunExpand(testing::ExpandIndexed8, {}, 0).empty());
}

// Counts 1 to 17 give the packed depths both full and partly used last bytes, and run past 16
// pixels by one, so a loop that works in groups of up to 16 also has to handle a remainder.
TEST_CASE("exact-size sources: converters never read past the pixels they need") {
    static const PixelFormatInfo format = Palette();
    for (uint32_t count = 1; count <= 17; ++count) {
        CAPTURE(count);
        // Four bytes a pixel is the widest output here, so the one buffer serves the three-byte
        // converters too.
        std::vector<uint8_t> out(count * 4);
        auto exact = [&](uint32_t bytes) { return std::vector<uint8_t>(bytes, 0x5A); };
        // Sizes are rounded up to whole bytes: 9 pixels need 2 bytes at 1 bit, 3 at 2 bits and 5
        // at 4 bits. Each source is its own heap block, so a read one byte too far leaves it.
        auto in1 = exact((count + 7) / 8), in2 = exact((count + 3) / 4), in4 = exact((count + 1) / 2),
             in8 = exact(count), in16 = exact(count * 2), in24 = exact(count * 3), in32 = exact(count * 4);
        testing::ExpandIndexed1(out.data(), in1.data(), count, &format);
        testing::ExpandIndexed2(out.data(), in2.data(), count, &format);
        testing::ExpandIndexed4(out.data(), in4.data(), count, &format);
        testing::ExpandIndexed8(out.data(), in8.data(), count, &format);
        bmp::UnpackMasked16ToRGB(out.data(), in16.data(), count, 0x7C00, 0x03E0, 0x1F);
        bmp::UnpackMasked16ToRGBA(out.data(), in16.data(), count, 0x7C00, 0x03E0, 0x1F, 0x8000);
        bmp::SwapRedBlue24(out.data(), in24.data(), count);
        bmp::UnpackMasked32ToRGBA(out.data(), in32.data(), count, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
        CHECK(out[0] == 0x5A);  // the last converter's first byte: blue of 0x5A5A5A5A
    }
}

// An empty mask gives shift 32 and width 0. A uint32_t cannot legally be shifted by 32, so code
// that uses the shift has to deal with width 0 first. 0x0F0F gives 0 and 4: the upper run is
// ignored.
TEST_CASE("MaskSpan: the lowest run of set bits") {
    struct Row {
        uint32_t mask;
        int32_t shift, width;
    };
    for (Row row : {Row{0, 32, 0}, Row{0xF800, 11, 5}, Row{0x07E0, 5, 6}, Row{0x001F, 0, 5}, Row{0x0F0F, 0, 4},
                    Row{0xFFFFFFFF, 0, 32}, Row{0x80000000, 31, 1}, Row{0x3FF00000, 20, 10}}) {
        CAPTURE(row.mask);
        bmp::MaskSpanResult span = bmp::MaskSpan(row.mask);
        CHECK(span.shift == row.shift);
        CHECK(span.width == row.width);
    }
}

TEST_CASE("16-bit fields: widened by repeating bits, wider ones keep their top 8 bits") {
    // In 0x0421 each 5-bit field is 00001, which widens to 00001 000, or 8; in 0x4210 each is
    // 10000, which widens to 10000 100, or 132.
    CHECK(Unpack16({0x7FFF, 0x7C00, 0x0421, 0x4210}, 0x7C00, 0x03E0, 0x001F) ==
          Bytes{255, 255, 255, 255, 0, 0, 8, 8, 8, 132, 132, 132});
    CHECK(Unpack16({0x07E0}, 0xF800, 0x07E0, 0x001F) == Bytes{0, 255, 0});
    // A zero mask and a mask wholly above the 16 bits give 0.
    CHECK(Unpack16({0xFFFF}, 0, 0xFFFF0000, 0x000F) == Bytes{0, 0, 255});
    // 12-bit, 3-bit and 1-bit fields: top 8 bits; the largest value is 255.
    CHECK(Unpack16({0x0ABC}, 0x0FFF, 0x7000, 0x8000) == Bytes{0xAB, 0, 0});
    CHECK(Unpack16({0xF000}, 0x0FFF, 0x7000, 0x8000) == Bytes{0, 255, 255});
    CHECK(Unpack16({0x3000}, 0x0FFF, 0x7000, 0x8000) == Bytes{0, 0x6D, 0});  // 3 of 7: 011 011 01
    // A non-contiguous mask: only its lowest run counts.
    CHECK(Unpack16({0x0F0F}, 0x0F0F, 0, 0) == Bytes{255, 0, 0});
    // The set bits lie only in the mask's upper run, which does not count, so red stays 0.
    CHECK(Unpack16({0x0F00}, 0x0F0F, 0, 0) == Bytes{0, 0, 0});
}

TEST_CASE("a 16-bit field of any width at any place: its bits repeated from the top, or its top 8 bits") {
    // Holds each 16-bit value once, low byte first, so pixel v of the output is the conversion of
    // the value v.
    Bytes every(2 * 65536);
    for (uint32_t v = 0; v < 65536; ++v) {
        every[2 * v] = static_cast<uint8_t>(v);
        every[2 * v + 1] = static_cast<uint8_t>(v >> 8);
    }
    Bytes out(3 * 65536);
    for (uint32_t width = 1; width <= 16; ++width) {
        for (uint32_t shift = 0; shift + width <= 16; ++shift) {
            CAPTURE(width);
            CAPTURE(shift);
            // Width 5 at shift 10 gives 31 << 10, or 0x7C00. The width is at most 16, so the shift
            // of 1u stays within 32 bits.
            const uint32_t mask = ((1u << width) - 1) << shift;
            bmp::UnpackMasked16ToRGB(out.data(), every.data(), 65536, mask, 0, 0);
            uint32_t wrong = 0;
            // Mismatches are gathered in one number, since 136 masks times 65536 values would
            // otherwise mean millions of checks.
            for (uint32_t v = 0; v < 65536 && wrong == 0; ++v) {
                const uint32_t field = (v & mask) >> shift;
                // Output bit 7 - i is field bit width - 1 - (i mod width), for
                // narrow fields; wide ones keep their top 8 bits.
                uint32_t want = 0;
                for (uint32_t i = 0; i < 8; ++i) {
                    // For width 3 and field 011 the bits taken are 2, 1, 0, 2, 1, 0, 2, 1, which
                    // gives 01101101, or 0x6D. For width 12 they are 11 down to 4, the field's top
                    // eight.
                    const uint32_t bit = width >= 8 ? width - 1 - i : width - 1 - i % width;
                    want |= ((field >> bit) & 1u) << (7 - i);
                }
                if (out[3 * v] != want || out[3 * v + 1] != 0 || out[3 * v + 2] != 0) wrong = v + 1;
            }
            CHECK(wrong == 0);  // one more than the first value that came out wrong
        }
    }
}

TEST_CASE("16-bit fields with alpha: 1-5-5-5, 4-4-4-4, and alpha masks no writer would choose") {
    CHECK(Unpack16Rgba({0xFFFF, 0x7FFF, 0x8421}, 0x7C00, 0x03E0, 0x001F, 0x8000) ==
          Bytes{255, 255, 255, 255, 255, 255, 255, 0, 8, 8, 8, 255});
    // A 4-bit field is repeated once, so 1 becomes 0x11 and the alpha 7 of 0x7FFF becomes 0x77.
    CHECK(Unpack16Rgba({0xF123, 0x7FFF}, 0x0F00, 0x00F0, 0x000F, 0xF000) ==
          Bytes{0x11, 0x22, 0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0x77});
    // Alpha over the red field, alpha above the 16 bits, a zero alpha mask.
    CHECK(Unpack16Rgba({0x4000}, 0x7C00, 0x03E0, 0x001F, 0x7C00) == Bytes{132, 0, 0, 132});
    CHECK(Unpack16Rgba({0xFFFF}, 0x7C00, 0x03E0, 0x001F, 0xFFFF0000) == Bytes{255, 255, 255, 0});
    // An empty alpha mask gives 0, not 255: the converter does not take a missing alpha field to
    // mean opaque.
    CHECK(Unpack16Rgba({0xFFFF}, 0x7C00, 0x03E0, 0x001F, 0) == Bytes{255, 255, 255, 0});
}

TEST_CASE("32-bit fields: byte masks, 10-bit fields, all ones and the empty mask") {
    CHECK(Unpack32(0x80112233, 0xFF0000, 0xFF00, 0xFF, 0xFF000000) == Bytes{0x11, 0x22, 0x33, 0x80});
    CHECK(Unpack32(0x3FF003FF, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000) == Bytes{255, 0, 255, 0});
    // Each 10-bit field holds 0x200, whose top eight bits are 0x80. The two alpha bits are clear.
    CHECK(Unpack32(0x20080200, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000) == Bytes{0x80, 0x80, 0x80, 0x00});
    // A full mask is a 32-bit field, so its top byte 0xDE is taken; the 1-bit alpha field is set
    // and widens to 255.
    CHECK(Unpack32(0xDEADBEEF, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0x80000000) == Bytes{0xDE, 0, 0xDE, 255});
    // Overlapping masks read the same bits twice.
    CHECK(Unpack32(0x00F0F000, 0x00FFFF00, 0x00FF0000, 0, 0) == Bytes{0xF0, 0xF0, 0, 0});
}

TEST_CASE("SwapRedBlue24 twice gives the row back; PackRGB555 drops the low bits") {
    const Bytes row = {1, 2, 3, 4, 5, 6};
    Bytes once(6), twice(6);
    bmp::SwapRedBlue24(once.data(), row.data(), 2);
    bmp::SwapRedBlue24(twice.data(), once.data(), 2);
    CHECK(once == Bytes{3, 2, 1, 6, 5, 4});
    CHECK(twice == row);
    // 255, 8 and 7 shifted right by 3 give 31, 1 and 0, so the pixels are 0x7FFF, 0x0421 and 0,
    // each stored low byte first with its top bit clear.
    const Bytes rgb = {255, 255, 255, 8, 8, 8, 7, 7, 7};
    Bytes packed(6);
    bmp::PackRGB555(packed.data(), rgb.data(), 3);
    CHECK(packed == Bytes{0xFF, 0x7F, 0x21, 0x04, 0, 0});
}
