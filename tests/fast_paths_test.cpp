// Every fast path against its plain counterpart: the row kernels of each
// instruction level this processor runs (SSSE3 and AVX2, or NEON), the palette lookup tables, the
// dither's runs side by side, and the encoder's byte scans, on random rows of every width from 1 to 64 (and a
// few wider ones) placed at every alignment. A kernel must give the plain
// kernel's bytes and write nothing outside them; its source is a buffer that
// ends exactly where the row ends, so that a read past it shows under ASan,
// and once more a row that ends where readable memory does, so that a read
// past it faults wherever the test runs.
#include "pixels/palette_lookup.h"
#include "pixels/row_converters.h"
#include "tests/support/expand_indexed_reference.h"
#include "pixels/row_kernels.h"
#include "rle/byte_scan.h"
#include "tests/support/dither_reference.h"
#include "tests/support/page_end_bytes.h"
#include "writer/dither/dither332.h"

#include <doctest/doctest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr uint32_t kGuardBytes = 32;

uint32_t Random(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::vector<uint32_t> Widths() {
    std::vector<uint32_t> widths;
    for (uint32_t w = 0; w <= 64; ++w) widths.push_back(w);
    for (uint32_t w : {65u, 97u, 255u, 256u, 1001u}) widths.push_back(w);
    return widths;
}

// A converter of `count` pixels from src to dst.
using Convert = std::function<void(uint8_t* dst, const uint8_t* src, uint32_t count)>;

// Runs `convert` on `count` pixels at src into a buffer with guards before
// (`dstOffset` bytes) and after the `outBytes` it may write. Returns the
// written bytes; fails the test when a guard changed.
Bytes RunFrom(const Convert& convert, const uint8_t* src, uint32_t dstOffset, uint32_t count, uint32_t outBytes) {
    Bytes dst(dstOffset + outBytes + kGuardBytes, kGuard);
    convert(dst.data() + dstOffset, src, count);
    for (uint32_t i = 0; i < dstOffset; ++i) REQUIRE(dst[i] == kGuard);
    for (size_t i = dstOffset + outBytes; i < dst.size(); ++i) REQUIRE(dst[i] == kGuard);
    return Bytes(dst.begin() + dstOffset, dst.begin() + dstOffset + outBytes);
}

// The same with `source` placed at byte `srcOffset` of a buffer that ends with it.
Bytes Run(const Convert& convert, const Bytes& source, uint32_t srcOffset, uint32_t dstOffset, uint32_t count,
          uint32_t outBytes) {
    Bytes src(srcOffset + source.size());
    std::copy(source.begin(), source.end(), src.begin() + srcOffset);
    return RunFrom(convert, src.data() + srcOffset, dstOffset, count, outBytes);
}

// Each case: input bytes and output bytes a pixel (as eighths of a byte for
// the input, so that packed indices fit), and the plain and fast converters
// of one instruction level.
struct Case {
    std::string name;
    uint32_t inEighths, outBytes;
    Convert plain, fast;
};

PixelFormatInfo RandomPalette(uint32_t& state) {
    PixelFormatInfo format{};
    for (PaletteEntry16& entry : format.palette) {
        entry.red = static_cast<uint16_t>((Random(state) & 0xFF) * 257);
        entry.green = static_cast<uint16_t>((Random(state) & 0xFF) * 257);
        entry.blue = static_cast<uint16_t>((Random(state) & 0xFF) * 257);
    }
    return format;
}

std::vector<Case> CasesFor(bmp::CpuLevel level, const PixelFormatInfo& format, const uint32_t* colours) {
    const bmp::RowKernels& plain = bmp::KernelsFor(bmp::CpuLevel::kPlain);
    const bmp::RowKernels& fast = bmp::KernelsFor(level);
    std::vector<Case> cases = {
        {"swapRedBlue24", 24, 3, plain.swapRedBlue24, fast.swapRedBlue24},
        {"swapRedBlueTo32", 24, 4, plain.swapRedBlueTo32, fast.swapRedBlueTo32},
        {"packRgb555", 24, 2, plain.packRgb555, fast.packRgb555},
        // The high byte of the colour must be ignored.
        {"fill24", 24, 3, [&plain](uint8_t* d, const uint8_t*, uint32_t n) { plain.fill24(d, 0x5AC3A781u, n); },
         [&fast](uint8_t* d, const uint8_t*, uint32_t n) { fast.fill24(d, 0x5AC3A781u, n); }},
        {"expand8", 8, 3, [&plain, colours](uint8_t* d, const uint8_t* s, uint32_t n) { plain.expand8(d, s, n, colours); },
         [&fast, colours](uint8_t* d, const uint8_t* s, uint32_t n) { fast.expand8(d, s, n, colours); }},
    };
    // 16-bit masks of every field width from 1 to 16 bits, at odd places, with
    // the common layouts among them; a mask of several runs (its lowest
    // counts), one above the pixel's 16 bits and an empty one.
    static const std::vector<std::vector<uint32_t>> masks16 = {
        {0x7C00, 0x03E0, 0x001F},         {0xF800, 0x07E0, 0x001F},         {0x0F00, 0x00F0, 0x000F, 0xF000},
        {0x7C00, 0x03E0, 0x001F, 0x8000}, {0x0FFF, 0x7000, 0x8000},         {0x0006, 0x0078, 0x3F80, 0xC000},
        {0x0FC0, 0x003F, 0xF000, 0x0001}, {0xFFFF, 0x0F0F, 0xFFFF0000},     {0x7F80, 0x00FE, 0x0000, 0x3FFF},
        {0x1FFF, 0xFFFE, 0x07FF, 0x7FFF}, {0x03FF, 0x01FF, 0xE000}};
    for (const std::vector<uint32_t>& masks : masks16) {
        const uint32_t components = static_cast<uint32_t>(masks.size());
        cases.push_back({"unpack16 to " + std::to_string(components) + " bytes, red mask " + std::to_string(masks[0]),
                         16, components,
                         [&plain, &masks, components](uint8_t* d, const uint8_t* s, uint32_t n) {
                             plain.unpack16(d, s, n, masks.data(), components);
                         },
                         [&fast, &masks, components](uint8_t* d, const uint8_t* s, uint32_t n) {
                             fast.unpack16(d, s, n, masks.data(), components);
                         }});
    }
    const bmp::ByteShuffle shuffles[] = {{{2, 1, 0, 3}, 4}, {{2, 1, 0, 0}, 3}, {{1, 3, 0, 2}, 4}, {{3, 3, 1, 0}, 3}};
    for (const bmp::ByteShuffle& shuffle : shuffles) {
        cases.push_back({"shuffle32 to " + std::to_string(shuffle.outBytes) + " bytes", 32, shuffle.outBytes,
                         [&plain, shuffle](uint8_t* d, const uint8_t* s, uint32_t n) { plain.shuffle32(d, s, n, shuffle); },
                         [&fast, shuffle](uint8_t* d, const uint8_t* s, uint32_t n) { fast.shuffle32(d, s, n, shuffle); }});
    }
    // The palette tables, on the fastest level only: they choose their kernel themselves.
    if (level == bmp::BestCpuLevel()) {
        using Expand = void (*)(uint8_t*, const uint8_t*, uint32_t, const PixelFormatInfo*);
        const std::pair<uint32_t, Expand> expands[] = {
            {1, testing::ExpandIndexed1}, {2, testing::ExpandIndexed2}, {4, testing::ExpandIndexed4}, {8, testing::ExpandIndexed8}};
        for (const auto& [bits, expand] : expands) {
            auto lookup = std::make_shared<bmp::PaletteLookup>(format, bits);
            cases.push_back({"palette lookup, " + std::to_string(bits) + " bits", bits, 3,
                             [expand = expand, &format](uint8_t* d, const uint8_t* s, uint32_t n) { expand(d, s, n, &format); },
                             [lookup](uint8_t* d, const uint8_t* s, uint32_t n) { lookup->Expand(d, s, n); }});
        }
    }
    return cases;
}

}  // namespace

TEST_CASE("every fast path gives the plain path's bytes, at every width and alignment, and stays inside its rows") {
    uint32_t state = 12345;
    const PixelFormatInfo format = RandomPalette(state);
    const bmp::PaletteLookup colourTable(format, 8);
    int levelsRun = 0;
    for (bmp::CpuLevel level : bmp::kCpuLevels) {
        if (!bmp::CpuSupports(level)) continue;
        ++levelsRun;
        for (const Case& c : CasesFor(level, format, colourTable.colours())) {
            for (uint32_t width : Widths()) {
                const uint32_t inBytes = (width * c.inEighths + 7) / 8, outBytes = width * c.outBytes;
                Bytes source(inBytes);
                for (uint8_t& b : source) b = static_cast<uint8_t>(Random(state));
                for (uint32_t srcOffset = 0; srcOffset < 4; ++srcOffset) {
                    const uint32_t dstOffset = (srcOffset * 3 + 1) % 4;
                    CAPTURE(static_cast<int>(level));
                    CAPTURE(c.name);
                    CAPTURE(width);
                    CAPTURE(srcOffset);
                    const Bytes want = Run(c.plain, source, srcOffset, dstOffset, width, outBytes);
                    const Bytes have = Run(c.fast, source, srcOffset, dstOffset, width, outBytes);
                    REQUIRE(have == want);
                    if (srcOffset == 0) {
                        const testing::PageEndBytes atPageEnd(source);
                        REQUIRE(RunFrom(c.fast, atPageEnd.data(), dstOffset, width, outBytes) == want);
                    }
                }
            }
        }
    }
    CHECK(levelsRun >= 1);
}

TEST_CASE("the dither gives the plain dither's indices and leaves the generator where the plain one does") {
    for (bmp::CpuLevel level : bmp::kCpuLevels) {
        if (!bmp::CpuSupports(level)) continue;
        CAPTURE(static_cast<int>(level));
        uint32_t state = 99;
        bmp::DitherGenerator fast, plain;
        std::vector<uint32_t> widths = Widths();
        // Wide rows: one stretch of lanes, then two and three, whose runs drawn
        // in blocks reach from one stretch into the next.
        for (uint32_t w : {300u, 4096u, 4097u, 12345u}) widths.push_back(w);
        for (uint32_t width : widths) {
            for (int32_t row : {0, 1, 31, 1000}) {
                Bytes source(3 * size_t{width});
                // Noise with stretches of black and white, where the sums clamp.
                for (uint8_t& b : source) {
                    const uint32_t r = Random(state);
                    b = static_cast<uint8_t>((r & 0x300) == 0 ? 0 : (r & 0x300) == 0x100 ? 255 : r);
                }
                const uint32_t srcOffset = width % 3;
                CAPTURE(width);
                CAPTURE(row);
                const int32_t count = static_cast<int32_t>(width);
                bmp::DitherGenerator atPageEndGenerator = fast;
                const Bytes have = Run(
                    [&](uint8_t* d, const uint8_t* s, uint32_t) { bmp::DitherRowAt(level, fast, d, s, count, row); },
                    source, srcOffset, 1, width, width);
                const Bytes want = Run(
                    [&](uint8_t* d, const uint8_t* s, uint32_t) { testing::DitherRowPlain(plain, d, s, count, row); }, source,
                    srcOffset, 1, width, width);
                REQUIRE(have == want);
                const testing::PageEndBytes atPageEnd(source);
                REQUIRE(RunFrom([&](uint8_t* d, const uint8_t* s,
                                    uint32_t) { bmp::DitherRowAt(level, atPageEndGenerator, d, s, count, row); },
                                atPageEnd.data(), 1, width, width) == want);
                REQUIRE(fast.index() == plain.index());
                REQUIRE(fast.state() == plain.state());
            }
        }
    }
}

TEST_CASE("the encoder's byte scans count what a byte-by-byte scan counts") {
    uint32_t state = 777;
    for (uint32_t limit = 0; limit <= 64; ++limit) {
        for (uint32_t alphabet : {1u, 2u, 3u, 256u}) {
            for (uint32_t offset = 0; offset < 3; ++offset) {
                // A buffer that ends at the limit: a read past it shows under ASan.
                Bytes bytes(offset + limit);
                for (uint8_t& b : bytes) b = static_cast<uint8_t>(Random(state) % alphabet);
                const uint8_t* p = bytes.data() + offset;
                const uint8_t value = static_cast<uint8_t>(Random(state) % alphabet);
                CAPTURE(limit);
                CAPTURE(alphabet);
                uint32_t equal = 0;
                while (equal < limit && p[equal] == value) ++equal;
                CHECK(bmp::CountEqual(p, limit, value) == equal);
                uint32_t distinct = 0;
                for (uint8_t previous = value; distinct < limit && p[distinct] != previous; ++distinct)
                    previous = p[distinct];
                CHECK(bmp::CountDistinctNeighbours(p, limit, value) == distinct);
            }
        }
    }
    // Long runs and long distinct stretches, ending at each place in a word.
    for (uint32_t length = 0; length < 40; ++length) {
        Bytes run(length, 9);
        run.push_back(4);
        CHECK(bmp::CountEqual(run.data(), static_cast<uint32_t>(run.size()), 9) == length);
        Bytes rising;
        for (uint32_t i = 0; i < length; ++i) rising.push_back(static_cast<uint8_t>(i + 1));
        rising.push_back(static_cast<uint8_t>(length));  // repeats its neighbour
        CHECK(bmp::CountDistinctNeighbours(rising.data(), static_cast<uint32_t>(rising.size()), 0) == length);
    }
}
