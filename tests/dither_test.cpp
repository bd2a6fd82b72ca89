// The 3-3-2 dither: the given outputs exactly, seeding at large row indices
// against the generator stepped plainly, images written with rows held and
// dithered in batches against the plain dither row after row, and the state
// kept per thread, so that two threads writing at once each get the bytes
// they would get alone.
#include "tests/support/dither_reference.h"
#include "tests/support/thread_runner.h"
#include "tests/support/writer_fixture.h"
#include "writer/dither/dither332.h"

#include <atomic>

using bmp::DitherGenerator;
using bmp::DitherRow;
using testing::Bytes;

namespace {

// The generator as plainly stated: the seed table copied in, stepped
// rowIndex times from the index the previous row left, then 32 values drawn
// to become the state, with index 0.
struct PlainGenerator {
    static constexpr uint32_t kSeeds[32] = {
        0x4C849220u, 0x87144B93u, 0x4120128Fu, 0x0F143130u, 0xB2DFE624u, 0x8623DF73u, 0xBE40C9EFu, 0xA16FDF94u,
        0x07DD08DFu, 0xB43F7AE4u, 0xA840A66Fu, 0x2E749E13u, 0x1AC37693u, 0x94607D14u, 0x3453EA60u, 0x67147C90u,
        0x3DDF3144u, 0x6723AF13u, 0x8DC0E314u, 0x947312E0u, 0x2E2FEA14u, 0x6790A3E4u, 0x3140EA34u, 0x6B3393C3u,
        0xB17055A4u, 0xF4A0EC34u, 0x92D09DC4u, 0x07580D54u, 0x2EF34AE0u, 0xD96F938Fu, 0x4B9410F3u, 0x19A0ECF4u,
    };
    uint32_t state[32] = {};
    uint32_t index = 0;

    uint32_t Next() {
        const uint32_t r = state[index];
        state[(index + 17) % 32] ^= r;
        state[(index + 23) % 32] ^= r;
        index = (index + 1) % 32;
        return r;
    }
    void Seed(uint32_t rowIndex) {
        for (uint32_t i = 0; i < 32; ++i) state[i] = kSeeds[i];
        for (uint32_t n = 0; n < rowIndex; ++n) Next();
        uint32_t drawn[32];
        for (uint32_t& value : drawn) value = Next();
        for (uint32_t i = 0; i < 32; ++i) state[i] = drawn[i];
        index = 0;
    }
};
constexpr uint32_t PlainGenerator::kSeeds[32];

Bytes Dither(DitherGenerator& generator, const std::vector<uint8_t>& rgb, int32_t rowIndex) {
    Bytes out(rgb.size() / 3, 0xEE);
    DitherRow(generator, out.data(), rgb.data(), static_cast<int32_t>(out.size()), rowIndex);
    return out;
}

std::vector<uint8_t> Repeat(uint8_t r, uint8_t g, uint8_t b, size_t count) {
    std::vector<uint8_t> rgb(count * 3);
    for (size_t i = 0; i < count; ++i) {
        rgb[3 * i] = r;
        rgb[3 * i + 1] = g;
        rgb[3 * i + 2] = b;
    }
    return rgb;
}

}  // namespace

TEST_CASE("the dither gives exactly the given outputs") {
    const std::vector<uint8_t> grey = Repeat(128, 128, 128, 4);
    SUBCASE("a fresh generator: its first run draws offsets 1, -11, 2 and length 16") {
        PlainGenerator plain;
        plain.Seed(0);
        CHECK(static_cast<int32_t>(plain.Next() % 63) - 31 == 1);
        CHECK(static_cast<int32_t>(plain.Next() % 63) - 31 == -11);
        CHECK(static_cast<int32_t>(plain.Next() % 127) - 63 == 2);
        CHECK(16 + plain.Next() % 16 == 16);
    }
    SUBCASE("row 0, then row 0 again, of four grey pixels") {
        DitherGenerator generator;
        CHECK(Dither(generator, grey, 0) == Bytes{142, 113, 142, 113});
        CHECK(generator.index() == 4);
        CHECK(Dither(generator, grey, 0) == Bytes{141, 109, 146, 109});
    }
    SUBCASE("row 1 of a fresh generator") {
        DitherGenerator generator;
        CHECK(Dither(generator, grey, 1) == Bytes{114, 141, 114, 141});
    }
    SUBCASE("twenty pixels: a second run starts at the seventeenth") {
        DitherGenerator generator;
        CHECK(Dither(generator, Repeat(200, 100, 50, 20), 0) == Bytes{200, 173, 205, 172, 201, 172, 205,
                                                                      172, 201, 173, 204, 173, 200, 173,
                                                                      205, 172, 200, 172, 201, 172});
        CHECK(generator.index() == 8);
    }
    SUBCASE("no pixels: the generator is still seeded, and left at index 0") {
        DitherGenerator generator;
        Dither(generator, grey, 0);
        Bytes untouched(1, 0xEE);
        DitherRow(generator, untouched.data(), grey.data(), 0, 5);
        CHECK(generator.index() == 0);
        CHECK(untouched == Bytes{0xEE});
    }
    SUBCASE("white and black stay exact at every pixel, whatever the offsets") {
        DitherGenerator generator;
        for (int32_t row : {0, 1, 7, 1000, 65534}) {
            CAPTURE(row);
            CHECK(Dither(generator, Repeat(255, 255, 255, 70), row) == Bytes(70, 0xFF));
            CHECK(Dither(generator, Repeat(0, 0, 0, 70), row) == Bytes(70, 0x00));
        }
    }
}

TEST_CASE("seeding at any row index matches the generator stepped plainly") {
    // Rows as an image delivers them (bottom-up, then top-down), then jumps
    // near and far, forward from a known state by more than a block of
    // steps, a repeat, and a start index that is not a multiple of 4; then a
    // long image in both orders.
    std::vector<uint32_t> rows;
    for (uint32_t r = 70000; r > 69940; --r) rows.push_back(r);
    for (uint32_t r = 0; r < 80; ++r) rows.push_back(r);
    for (uint32_t r : {65535u, 65534u, 600u, 512u, 513u, 1048579u, 1048579u, 1048000u, 1048600u, 2000003u, 5u, 0u,
                       150u, 230u, 231u, 97u, 3000u, 2999u, 9000u})
        rows.push_back(r);
    for (uint32_t r = 1500; r-- > 0;) rows.push_back(r);
    for (uint32_t r = 0; r < 1500; ++r) rows.push_back(r);

    DitherGenerator fast;
    PlainGenerator plain;
    refhost::TestRandom random(17);
    for (uint32_t row : rows) {
        CAPTURE(row);
        fast.SeedForRow(row);
        plain.Seed(row);
        REQUIRE(fast.index() == 0);
        for (uint32_t i = 0; i < 32; ++i) REQUIRE(fast.state()[i] == plain.state[i]);
        // A row's runs take values in fours; now and then an odd count moves the start elsewhere.
        const uint32_t draws = 4 * (random.Next() % 9) + (row % 7 == 3 ? 1 : 0);
        for (uint32_t i = 0; i < draws; ++i) REQUIRE(fast.Next() == plain.Next());
    }
}

TEST_CASE("a generator's rows depend on its own earlier rows, never on another generator's") {
    const std::vector<uint8_t> grey = Repeat(128, 128, 128, 4);
    Bytes moved(4), first(4), second(4);
    bmp::DitherGenerator busy;
    for (int i = 0; i < 3; ++i) bmp::DitherRow(busy, moved.data(), grey.data(), 4, 9);
    bmp::DitherGenerator fresh;
    bmp::DitherRow(fresh, first.data(), grey.data(), 4, 0);
    CHECK(first == Bytes{142, 113, 142, 113});
    bmp::DitherRow(busy, second.data(), grey.data(), 4, 0);
    CHECK(second != first);  // where the busy generator stands makes a difference
}

namespace {

// Writes a series of images at 8 bits, plain and RLE8, through the module in
// a host session of its own; `beforeRow` runs before each row is pushed.
std::vector<Bytes> WriteSeries(const std::function<void()>& beforeRow) {
    refhost::Environment env(testing::TheModule());
    std::vector<Bytes> files;
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        for (int32_t depth : {kDepth8, kDepth8RLE}) {
            refhost::PixelSourceHost& source =
                env.Make<refhost::PixelSourceHost>(refhost::RampImage(kPixelRGB, 8, 61, 40, seed));
            source.beforeCall = [&](int call) {
                if (call >= 2) beforeRow();
            };
            auto file = refhost::MakeMemoryFile();
            if (refhost::ExportToMemory(env, source, depth, file) != kVekOk) file->bytes.clear();
            files.push_back(file->bytes);
            source.Release();
        }
    }
    if (!env.Problems().empty()) files.clear();
    return files;
}

}  // namespace

TEST_CASE("two threads writing dithered images at once each get the bytes they would get alone") {
    testing::TheModule();  // loaded before the threads start
    std::vector<Bytes> alone[2];
    for (int t = 0; t < 2; ++t) testing::RunOnFreshThread([&, t] { alone[t] = WriteSeries([] {}); });
    REQUIRE(alone[0].size() == 6);
    REQUIRE(alone[1].size() == 6);
    for (size_t i = 0; i < 6; ++i) CHECK(alone[1][i] == alone[0][i]);

    // Together, taking turns row by row, so that their rows interleave for certain.
    std::atomic<int> turn{0};
    std::atomic<int> finished{0};
    std::vector<Bytes> together[2];
    auto task = [&](int t) {
        return [&, t] {
            together[t] = WriteSeries([&, t] {
                while (turn.load() != t && finished.load() == 0) testing::YieldThread();
                turn.store(1 - t);
            });
            finished.fetch_add(1);
        };
    };
    testing::RunOnThreads({task(0), task(1)});
    for (int t = 0; t < 2; ++t) {
        CAPTURE(t);
        REQUIRE(together[t].size() == 6);
        for (size_t i = 0; i < 6; ++i) {
            CAPTURE(i);
            CHECK(together[t][i] == alone[t][i]);
        }
    }
}

TEST_CASE("every image starts the dither afresh, so its bytes depend on its pixels alone") {
    refhost::Environment env(testing::TheModule());
    auto write = [&](uint32_t seed, int32_t depth) {
        auto file = refhost::MakeMemoryFile();
        REQUIRE(refhost::ExportImage(env, refhost::RampImage(kPixelRGB, 8, 45, 7, seed), depth, file) == kVekOk);
        return file->bytes;
    };
    for (int32_t depth : {kDepth8, kDepth8RLE}) {
        CAPTURE(depth);
        const Bytes first = write(3, depth);
        write(1, depth);  // leaves the module's generator elsewhere
        CHECK(write(3, depth) == first);
    }
    testing::CheckBalanced(env);
}

TEST_CASE("RGB images written at 8 bits and RLE8, rows dithered in batches, hold the plain dither's rows") {
    refhost::Environment env(testing::TheModule());
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 64; ++w) widths.push_back(w);
    // Rows up to half a pass of the lanes wide are dithered two or more together; wider ones alone.
    const int32_t half = static_cast<int32_t>(bmp::kDitherPassPixels / 2);
    for (int32_t w : {100, 639, 640, 641, 2047, 2049, half, half + 1}) widths.push_back(w);
    for (int32_t width : widths) {
        // One row, a few, and enough for several batches with a part one at the end.
        for (int32_t height : {1, 2, 7, 10000 / width + 3}) {
            const refhost::SourceImage image =
                refhost::NoiseImage(kPixelRGB, 8, width, height, uint32_t(width + height));
            struct Write {
                int32_t depth, order;
            };
            for (const Write w : {Write{kDepth8, kRowsBottomUp}, Write{kDepth8, kRowsTopDown},
                                  Write{kDepth8RLE, kRowsBottomUp}}) {
                CAPTURE(width);
                CAPTURE(height);
                CAPTURE(w.depth);
                CAPTURE(w.order);
                refhost::PixelSourceHost& source = env.Make<refhost::PixelSourceHost>(image);
                source.offeredOrders = {w.order};
                auto file = refhost::MakeMemoryFile();
                const VekResult result = refhost::ExportToMemory(env, source, w.depth, file);
                source.Release();
                REQUIRE(result == kVekOk);
                // The rows in delivery order, each from the generator where the row before left it.
                Bytes want(size_t(width) * size_t(height));
                DitherGenerator plain;
                for (int32_t k = 0; k < height; ++k) {
                    const int32_t y = w.order == kRowsBottomUp ? height - 1 - k : k;
                    testing::DitherRowPlain(plain, want.data() + size_t(width) * size_t(y), image.row(y), width, y);
                }
                REQUIRE(testing::StoredIndices(file->bytes) == want);
            }
        }
    }
    testing::CheckBalanced(env);
}
