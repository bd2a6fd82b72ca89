// Every fast path against its plain counterpart: the row kernels of each
// instruction level this processor runs (SSSE3, AVX2 and AVX-512, or NEON), the palette lookup tables, the
// dither's runs side by side, and the encoder's byte scans, on random rows of every width from 1 to 64 (and a
// few wider ones) placed at every alignment. A kernel must give the plain
// kernel's bytes and write nothing outside them; its source is a buffer that
// ends exactly where the row ends, so that a read past it shows under ASan,
// and once more a row that ends where readable memory does, so that a read
// past it faults wherever the test runs.
#include "pixels/palette_lookup.h"
#include "pixels/placed_bytes.h"
#include "pixels/row_converters.h"
#include "pixels/row_delivery.h"
#include "pixels/row_kernels.h"
#include "rle/byte_scan.h"
#include "rle/rle_decoder.h"
#include "tests/support/dither_reference.h"
#include "tests/support/expand_indexed_reference.h"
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

// 16-bit masks of every field width from 1 to 16 bits, at odd places, with
// the common layouts among them; a mask of several runs (its lowest
// counts), one above the pixel's 16 bits and an empty one.
const std::vector<std::vector<uint32_t>> kMasks16 = {
    {0x7C00, 0x03E0, 0x001F},         {0xF800, 0x07E0, 0x001F},     {0x0F00, 0x00F0, 0x000F, 0xF000},
    {0x7C00, 0x03E0, 0x001F, 0x8000}, {0x0FFF, 0x7000, 0x8000},     {0x0006, 0x0078, 0x3F80, 0xC000},
    {0x0FC0, 0x003F, 0xF000, 0x0001}, {0xFFFF, 0x0F0F, 0xFFFF0000}, {0x7F80, 0x00FE, 0x0000, 0x3FFF},
    {0x1FFF, 0xFFFE, 0x07FF, 0x7FFF}, {0x03FF, 0x01FF, 0xE000}};

std::vector<Case> CasesFor(bmp::CpuLevel level, const PixelFormatInfo& format, const bmp::PaletteTable& colours,
                           const bmp::PaletteTable& colours32) {
    const bmp::RowKernels& plain = bmp::KernelsFor(bmp::CpuLevel::kPlain);
    const bmp::RowKernels& fast = bmp::KernelsFor(level);
    std::vector<Case> cases = {
        {"swapRedBlue24", 24, 3, plain.swapRedBlue24, fast.swapRedBlue24},
        {"swapRedBlueTo32", 24, 4, plain.swapRedBlueTo32, fast.swapRedBlueTo32},
        {"packRgb555", 24, 2, plain.packRgb555, fast.packRgb555},
        {"paletteEntries", 32, 8, plain.paletteEntries, fast.paletteEntries},
        // The high byte of the colour must be ignored.
        {"fill24", 24, 3, [&plain](uint8_t* d, const uint8_t*, uint32_t n) { plain.fill24(d, 0x5AC3A781u, n); },
         [&fast](uint8_t* d, const uint8_t*, uint32_t n) { fast.fill24(d, 0x5AC3A781u, n); }},
        {"fill24Pair", 24, 3,
         [&plain](uint8_t* d, const uint8_t*, uint32_t n) { plain.fill24Pair(d, 0x5AC3A781u, 0x1E2D3C4Bu, n); },
         [&fast](uint8_t* d, const uint8_t*, uint32_t n) { fast.fill24Pair(d, 0x5AC3A781u, 0x1E2D3C4Bu, n); }},
        {"expand8", 8, 3, [&plain, &colours](uint8_t* d, const uint8_t* s, uint32_t n) { plain.expand8(d, s, n, colours); },
         [&fast, &colours](uint8_t* d, const uint8_t* s, uint32_t n) { fast.expand8(d, s, n, colours); }},
        {"expand8To32", 8, 4,
         [&plain, &colours32](uint8_t* d, const uint8_t* s, uint32_t n) { plain.expand8To32(d, s, n, colours32); },
         [&fast, &colours32](uint8_t* d, const uint8_t* s, uint32_t n) { fast.expand8To32(d, s, n, colours32); }},
    };
    for (const std::vector<uint32_t>& masks : kMasks16) {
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
            auto lookup = std::make_shared<bmp::PaletteLookup>(format, bits, kPixelRGB);
            cases.push_back({"palette lookup, " + std::to_string(bits) + " bits", bits, 3,
                             [expand = expand, &format](uint8_t* d, const uint8_t* s, uint32_t n) { expand(d, s, n, &format); },
                             [lookup](uint8_t* d, const uint8_t* s, uint32_t n) { lookup->Expand(d, s, n); }});
            // RGBA: the RGB colours, each followed by an opaque alpha byte.
            auto lookup32 = std::make_shared<bmp::PaletteLookup>(format, bits, kPixelRGBA);
            cases.push_back({"palette lookup to RGBA, " + std::to_string(bits) + " bits", bits, 4,
                             [expand = expand, &format](uint8_t* d, const uint8_t* s, uint32_t n) {
                                 Bytes rgb(3 * size_t{n});
                                 expand(rgb.data(), s, n, &format);
                                 for (uint32_t i = 0; i < n; ++i) {
                                     std::copy(rgb.begin() + 3 * i, rgb.begin() + 3 * i + 3, d + 4 * i);
                                     d[4 * i + 3] = 255;
                                 }
                             },
                             [lookup32](uint8_t* d, const uint8_t* s, uint32_t n) { lookup32->Expand(d, s, n); }});
        }
    }
    return cases;
}

}  // namespace

TEST_CASE("every fast path gives the plain path's bytes, at every width and alignment, and stays inside its rows") {
    uint32_t state = 12345;
    const PixelFormatInfo format = RandomPalette(state);
    const bmp::PaletteLookup colourTable(format, 8, kPixelRGB);
    // Colours with a fourth byte of every value, which the 4-byte kernel must keep.
    std::vector<uint32_t> fourBytes(256);
    for (uint32_t& c : fourBytes) c = Random(state);
    const bmp::PaletteTable& colours = colourTable.table();
    bmp::PaletteTable colours32;
    colours32.Set(fourBytes.data());
    int levelsRun = 0;
    for (bmp::CpuLevel level : bmp::kCpuLevels) {
        if (!bmp::CpuSupports(level)) continue;
        ++levelsRun;
        for (const Case& c : CasesFor(level, format, colours, colours32)) {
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

TEST_CASE("16-bit fields: every pixel value gives the plain kernel's bytes") {
    Bytes every(2 * 65536);
    for (uint32_t v = 0; v < 65536; ++v) {
        every[2 * v] = static_cast<uint8_t>(v);
        every[2 * v + 1] = static_cast<uint8_t>(v >> 8);
    }
    const bmp::RowKernels& plain = bmp::KernelsFor(bmp::CpuLevel::kPlain);
    for (bmp::CpuLevel level : bmp::kCpuLevels) {
        if (level == bmp::CpuLevel::kPlain || !bmp::CpuSupports(level)) continue;
        for (const std::vector<uint32_t>& masks : kMasks16) {
            CAPTURE(static_cast<int>(level));
            CAPTURE(masks[0]);
            const uint32_t components = static_cast<uint32_t>(masks.size());
            Bytes want(65536 * size_t{components}), have(want.size());
            plain.unpack16(want.data(), every.data(), 65536, masks.data(), components);
            bmp::KernelsFor(level).unpack16(have.data(), every.data(), 65536, masks.data(), components);
            CHECK(have == want);
        }
    }
}

namespace {

// A receptor that keeps the last row it was handed: where it lay, and its bytes.
struct RowCatcher {
    IVekReceptorPixels iface;
    const uint8_t* at = nullptr;
    Bytes bytes;
};

VekResult VEK_CALL CatchRow(IVekReceptorPixels* self, int32_t, const uint8_t* pixels, int32_t byteCount) {
    RowCatcher* catcher = reinterpret_cast<RowCatcher*>(self);
    catcher->at = pixels;
    catcher->bytes.assign(pixels, pixels + byteCount);
    return kVekOk;
}

const IVekReceptorPixelsOps kCatcherOps = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &CatchRow,
                                           nullptr};

}  // namespace

TEST_CASE("a buffer the host copies into or out of starts each fill 64 bytes on, through every place in a page") {
    using Copies = bmp::PlacedBytes::Copies;
    for (Copies copies : {Copies::kInto, Copies::kOutOf}) {
        CAPTURE(static_cast<int>(copies));
        bmp::PlacedBytes bytes(copies, 100);
        std::vector<uint8_t> seen(4096 / 64, 0);
        for (int fill = 0; fill < 64; ++fill) {
            const uintptr_t place = reinterpret_cast<uintptr_t>(bytes.data()) % 4096;
            // Host buffers at the start of a line or 16 bytes in (glibc's large
            // blocks) are never 1 to 31 bytes past the copy's source.
            for (uintptr_t host : {0u, 16u}) {
                const uintptr_t distance = copies == Copies::kInto ? place - host : host - place;
                CHECK((distance % 64 == 0 || distance % 64 >= 32));
            }
            CHECK(seen[place / 64] == 0);
            seen[place / 64] = 1;
            bytes.data()[99] = static_cast<uint8_t>(fill);  // the whole size is there at every place
            bytes.MoveOn();
        }
        // Growing keeps the bytes at the current place and clears the new ones.
        bytes.data()[0] = 7;
        bytes.data()[99] = 9;
        bytes.resize(5000);
        CHECK(bytes.data()[0] == 7);
        CHECK(bytes.data()[99] == 9);
        CHECK(bytes.data()[4999] == 0);
        // Growing for overwrite keeps them too (a large row read in pieces).
        bytes.data()[4999] = 5;
        bytes.resizeForOverwrite(9000);
        CHECK(bytes.data()[0] == 7);
        CHECK(bytes.data()[4999] == 5);
    }
}

TEST_CASE("stored indices reach the receptor as the plain rule clears them: in place, or copied 32 bytes on modulo 64") {
    uint32_t state = 4242;
    for (uint32_t bits : {1u, 2u, 4u, 8u}) {
        for (uint32_t width : Widths()) {
            const uint64_t pixelBits = uint64_t{width} * bits;
            const uint32_t rowBytes = static_cast<uint32_t>((pixelBits + 31) / 32 * 4);
            const uint32_t pixelBytes = static_cast<uint32_t>((pixelBits + 7) / 8);
            PixelImageInfo info{};
            info.height = 1000;
            info.width = static_cast<int32_t>(width);
            info.pixelRowBytes = static_cast<int32_t>(rowBytes);
            info.format.pixelKind = kPixelIndexed;
            info.format.components = 1;
            info.format.componentBits = static_cast<int16_t>(bits);
            RowCatcher catcher{{&kCatcherOps}, nullptr, {}};
            bmp::RowDelivery delivery(&catcher.iface, info, {bits, 0, 0, 0, 0}, kRowsTopDown);
            for (uint32_t offset = 0; offset < 67; offset += 3) {
                for (bool junk : {false, true}) {
                    CAPTURE(bits);
                    CAPTURE(width);
                    CAPTURE(offset);
                    CAPTURE(junk);
                    // The stored row at `offset` in a buffer that ends with it.
                    Bytes stored(offset + rowBytes);
                    uint8_t* row = stored.data() + offset;
                    for (uint32_t i = 0; i < rowBytes; ++i)
                        row[i] = i < pixelBytes || junk ? static_cast<uint8_t>(Random(state)) : 0;
                    Bytes want(row, row + rowBytes);
                    if (pixelBits % 8 != 0) want[pixelBytes - 1] &= static_cast<uint8_t>(0xFF00u >> (pixelBits % 8));
                    for (uint32_t i = pixelBytes; i < rowBytes; ++i) want[i] = 0;
                    const bool clear = Bytes(row, row + rowBytes) == want;
                    REQUIRE(delivery.Deliver(row) == kVekOk);
                    REQUIRE(catcher.bytes == want);
                    if (clear) CHECK(catcher.at == row);
                    else CHECK((reinterpret_cast<uintptr_t>(catcher.at) - reinterpret_cast<uintptr_t>(row)) % 64 == 32);
                }
            }
        }
    }
}

namespace {

// RLE streams decoded a pixel at a time, as the grammar reads: the rows of
// palette indices, one byte a pixel, every pixel the codes do not reach 0.
struct PlainRle {
    uint32_t bits, width, height;
    std::vector<Bytes> rows;
    Bytes row;
    uint32_t x = 0;

    bool done() const { return rows.size() >= height; }
    void Pixel(uint32_t index) {
        if (x < width) row[x++] = static_cast<uint8_t>(index);
    }
    void EndRow() {
        if (done()) return;
        rows.push_back(row);
        row.assign(width, 0);
        x = 0;
    }
    std::vector<Bytes> Decode(const Bytes& s) {
        row.assign(width, 0);
        for (size_t at = 0; at + 1 < s.size() && !done(); at += 2) {
            const uint32_t a = s[at], b = s[at + 1];
            if (a != 0) {
                for (uint32_t i = 0; i < a; ++i) Pixel(bits == 8 ? b : (i % 2 == 0 ? b >> 4 : b & 15));
            } else if (b == 0) {
                EndRow();
            } else if (b == 1) {
                while (!done()) EndRow();
            } else if (b == 2) {
                const uint32_t column = x, dx = s[at + 2], dy = s[at + 3];
                for (uint32_t i = 0; i < dy; ++i) EndRow();
                x = std::min(column + dx, width);
                at += 2;
            } else {
                const uint32_t dataBytes = bits == 8 ? b : (b + 1) / 2;
                for (uint32_t i = 0; i < b; ++i)
                    Pixel(bits == 8 ? s[at + 2 + i] : (i % 2 == 0 ? s[at + 2 + i / 2] >> 4 : s[at + 2 + i / 2] & 15));
                at += dataBytes + dataBytes % 2;
            }
        }
        return rows;
    }
};

// A stream of random codes: runs and literal runs of every length from
// every column (often past the row's end), moves, ends of line, and an end
// of bitmap.
Bytes RandomRle(uint32_t bits, uint32_t& state) {
    Bytes s;
    for (int codes = 0; codes < 40; ++codes) {
        const uint32_t pick = Random(state) % 16;
        if (pick < 7) {
            s.push_back(static_cast<uint8_t>(1 + Random(state) % (pick < 4 ? 9 : 255)));
            s.push_back(static_cast<uint8_t>(Random(state)));
        } else if (pick < 13) {
            const uint32_t count = 3 + Random(state) % (pick < 10 ? 14 : 253);
            const uint32_t dataBytes = bits == 8 ? count : (count + 1) / 2;
            s.push_back(0);
            s.push_back(static_cast<uint8_t>(count));
            for (uint32_t i = 0; i < dataBytes + dataBytes % 2; ++i) s.push_back(static_cast<uint8_t>(Random(state)));
        } else if (pick == 13) {
            s.insert(s.end(), {0, 2, static_cast<uint8_t>(Random(state) % 9), static_cast<uint8_t>(Random(state) % 2)});
        } else {
            s.insert(s.end(), {0, 0});
        }
    }
    s.insert(s.end(), {0, 1});
    return s;
}

struct RleRows : bmp::RleRowOutput {
    explicit RleRows(size_t bytes) : rowBytes(bytes) {}
    VekResult Row(const uint8_t* row) override {
        rows.emplace_back(row, row + rowBytes);
        return kVekOk;
    }
    VekResult SameRowAgain() override {
        rows.push_back(rows.back());
        return kVekOk;
    }
    size_t rowBytes;
    std::vector<Bytes> rows;
};

}  // namespace

TEST_CASE("RLE runs and literal runs decoded a group at a time give the rows of the plain decoder, whole or in pieces") {
    uint32_t state = 2024;
    std::vector<uint32_t> colours(256);
    for (uint32_t& c : colours) c = Random(state) & 0xFFFFFFu;
    bmp::PaletteTable palette;
    palette.Set(colours.data());
    for (uint32_t bits : {4u, 8u}) {
        for (uint32_t width : Widths()) {
            for (int stream = 0; stream < 4; ++stream) {
                const Bytes rle = RandomRle(bits, state);
                const uint32_t height = 3;
                PlainRle plain{bits, width, height, {}, {}, 0};
                const std::vector<Bytes> indices = plain.Decode(rle);
                // The plain rows packed as the decoder packs them, and as RGB.
                const size_t packedBytes = (size_t{width} * bits + 31) / 32 * 4, rgbBytes = (size_t{width} * 3 + 3) / 4 * 4;
                std::vector<Bytes> packed, rgb;
                for (const Bytes& r : indices) {
                    Bytes p(packedBytes, 0), c(rgbBytes, 0);
                    for (uint32_t i = 0; i < width; ++i) {
                        if (bits == 8) p[i] = r[i];
                        else p[i / 2] = static_cast<uint8_t>(p[i / 2] | (r[i] << (i % 2 == 0 ? 4 : 0)));
                        for (uint32_t k = 0; k < 3; ++k) c[3 * i + k] = static_cast<uint8_t>(colours[r[i]] >> (8 * k));
                    }
                    packed.push_back(p);
                    rgb.push_back(c);
                }
                for (size_t piece : {size_t{0}, size_t{1}, size_t{3}}) {
                    for (bool asRgb : {false, true}) {
                        CAPTURE(bits);
                        CAPTURE(width);
                        CAPTURE(stream);
                        CAPTURE(piece);
                        CAPTURE(asRgb);
                        RleRows out(asRgb ? rgbBytes : packedBytes);
                        bmp::RleDecodeState decoder(bits, width, height, out, asRgb ? &palette : nullptr);
                        VekResult result = kVekOk;
                        for (size_t at = 0; at < rle.size() && result == kVekOk && !decoder.done();) {
                            const size_t n = piece == 0 ? rle.size() - at : std::min(piece, rle.size() - at);
                            result = decoder.Feed(rle.data() + at, n);
                            at += n;
                        }
                        if (result == kVekOk) result = decoder.Finish();
                        REQUIRE(result == kVekOk);
                        CHECK(out.rows == (asRgb ? rgb : packed));
                    }
                }
            }
        }
    }
}

namespace {

// RGB pixels for the dither: noise with stretches of black and white, where the sums clamp.
Bytes DitherSource(uint32_t& state, uint32_t pixels) {
    Bytes source(3 * size_t{pixels});
    for (uint8_t& b : source) {
        const uint32_t r = Random(state);
        b = static_cast<uint8_t>((r & 0x300) == 0 ? 0 : (r & 0x300) == 0x100 ? 255 : r);
    }
    return source;
}

}  // namespace

// The generator's index is all a row hands on to the next (whose seeding
// starts the words anew), and the rows after each check that it was right.
TEST_CASE("the dither gives the plain dither's indices and leaves the generator at the plain one's index") {
    for (bmp::CpuLevel level : bmp::kCpuLevels) {
        if (!bmp::CpuSupports(level)) continue;
        CAPTURE(static_cast<int>(level));
        uint32_t state = 99;
        bmp::DitherGenerator fast, plain;
        std::vector<uint32_t> widths = Widths();
        // Rows of about as many runs as lanes (a run a lane up to there, a cut
        // beyond); wide rows: one pass of the lanes, then two and three, whose
        // runs drawn in blocks reach from one pass into the next.
        const uint32_t pass = bmp::kDitherPassPixels;
        for (uint32_t w : {300u, 640u, 700u, 760u, pass, pass + 1, 2 * pass + pass / 2}) widths.push_back(w);
        for (uint32_t width : widths) {
            for (int32_t row : {0, 1, 31, 1000}) {
                const Bytes source = DitherSource(state, width);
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
            }
        }
    }
}

TEST_CASE("rows dithered together give each row's plain dither, and leave the generator at the index row after row does") {
    for (bmp::CpuLevel level : bmp::kCpuLevels) {
        if (!bmp::CpuSupports(level)) continue;
        CAPTURE(static_cast<int>(level));
        uint32_t state = 4242;
        bmp::DitherGenerator fast, plain;
        std::vector<uint32_t> widths = Widths();
        for (uint32_t w : {100u, 639u, 640u, 641u, 2047u, 2049u}) widths.push_back(w);
        for (uint32_t width : widths) {
            // One row, a few, and enough for one, two or more passes of the lanes.
            for (uint32_t rows : {1u, 3u, (9000 + width) / (width + 1), (25000 + width) / (width + 1)}) {
                for (int32_t step : {-1, 1}) {
                    CAPTURE(width);
                    CAPTURE(rows);
                    CAPTURE(step);
                    const uint32_t pixels = width * rows;
                    const Bytes source = DitherSource(state, pixels);
                    const int32_t first = step < 0 ? static_cast<int32_t>(rows) + 40 : 3;
                    Bytes want(pixels);
                    for (uint32_t k = 0; k < rows; ++k)
                        testing::DitherRowPlain(plain, want.data() + size_t{width} * k,
                                                source.data() + 3 * size_t{width} * k, static_cast<int32_t>(width),
                                                first + static_cast<int32_t>(k) * step);
                    bmp::DitherGenerator atPageEndGenerator = fast;
                    auto dither = [&](bmp::DitherGenerator& generator) {
                        return [&](uint8_t* d, const uint8_t* s, uint32_t) {
                            bmp::DitherRowsAt(level, generator, d, s, width, rows, first, step);
                        };
                    };
                    REQUIRE(Run(dither(fast), source, pixels % 3, 1, pixels, pixels) == want);
                    const testing::PageEndBytes atPageEnd(source);
                    REQUIRE(RunFrom(dither(atPageEndGenerator), atPageEnd.data(), 1, pixels, pixels) == want);
                    REQUIRE(fast.index() == plain.index());
                }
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
