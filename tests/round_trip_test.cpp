// Writing and reading together through the module: every output depth read
// back by the module's own reader, and a host converting BMP to BMP on one
// instance, its read streaming straight into its write.
#include "refhost/read_bmp.h"
#include "tests/support/writer_fixture.h"

#include <cstring>

using refhost::SourceImage;
using testing::Bytes;
using testing::WriterFixture;

namespace {

// The component levels of the 3-3-2 palette: 3-bit red and green, 2-bit blue.
bool Is332Level(uint8_t value, int bits) {
    for (int v = 0; v < (1 << bits); ++v) {
        int level = bits == 3 ? (v << 5) | (v << 2) | (v >> 1) : v * 85;
        if (value == level) return true;
    }
    return false;
}

refhost::Rgba Decoded(const refhost::Image& image, int32_t x, int32_t y) {
    const uint8_t* p = image.row(y) + static_cast<size_t>(x) * static_cast<size_t>(image.components);
    return {p[0], p[1], p[2], image.components == 4 ? p[3] : uint8_t{255}};
}

}  // namespace

TEST_CASE("every output depth reads back through the module's own reader") {
    struct Case {
        int32_t kind, indexBits, depth;
    };
    const Case cases[] = {
        {kPixelRGB, 8, kDepth24},        {kPixelRGB, 8, kDepth32Alpha}, {kPixelRGBA, 8, kDepth32Alpha},
        {kPixelRGB, 8, kDepth16},        {kPixelIndexed, 8, kDepth8},   {kPixelIndexed, 8, kDepth8RLE},
        {kPixelIndexed, 4, kDepth8},     {kPixelIndexed, 1, kDepth8RLE}, {kPixelRGB, 8, kDepth8},
        {kPixelRGB, 8, kDepth8RLE},
    };
    for (const Case& c : cases) {
        for (int32_t width : {1, 2, 3, 5, 7, 8, 9, 31, 33, 1021}) {
            CAPTURE(c.kind);
            CAPTURE(c.indexBits);
            CAPTURE(c.depth);
            CAPTURE(width);
            testing::HostSession session;
            const SourceImage image = refhost::NoiseImage(c.kind, c.indexBits, width, 5, static_cast<uint32_t>(width));
            auto file = refhost::MakeMemoryFile();
            REQUIRE(refhost::ExportImage(session.env, image, c.depth, file) == kVekOk);
            refhost::ReceptorPlan asRgba;
            asRgba.preferKind = kPixelRGBA;
            refhost::ReadOutcome read = refhost::ReadBmp(session.env, file, asRgba);
            REQUIRE(read.result == kVekOk);
            const refhost::Image rgb = refhost::ToRGB(read.image);
            REQUIRE(rgb.width == width);
            REQUIRE(rgb.height == 5);
            const bool dithered = c.kind == kPixelRGB && (c.depth == kDepth8 || c.depth == kDepth8RLE);
            bool same = true;
            int64_t error = 0;
            for (int32_t y = 0; y < image.height && same; ++y) {
                for (int32_t x = 0; x < width && same; ++x) {
                    refhost::Rgba have = Decoded(rgb, x, y);
                    if (dithered) {
                        // Every pixel is a colour of the 3-3-2 palette; the
                        // dither's exact indices are pinned elsewhere.
                        same = Is332Level(have[0], 3) && Is332Level(have[1], 3) && Is332Level(have[2], 2);
                        refhost::Rgba want = image.ColourAt(x, y);
                        for (int i = 0; i < 3; ++i) error += std::abs(int{have[i]} - int{want[i]});
                    } else {
                        same = have == refhost::WrittenColour(image.ColourAt(x, y), c.depth, image.kind == kPixelRGBA);
                    }
                    if (!same) MESSAGE("first difference at x " << x << ", y " << y);
                }
            }
            CHECK(same);
            // Noise leaves a dither little to carry, but on average it stays near.
            if (dithered) CHECK(error / (int64_t{width} * image.height * 3) < 40);
            testing::CheckBalanced(session.env);
        }
    }
}

TEST_CASE("a noisy RLE8 image 65535 pixels wide reads back exactly") {
    // Its lines are far longer than the encoder's 4096-byte output block.
    testing::HostSession session;
    const SourceImage image = refhost::NoiseImage(kPixelIndexed, 8, 65535, 3, 5);
    auto file = refhost::MakeMemoryFile();
    REQUIRE(refhost::ExportImage(session.env, image, kDepth8RLE, file) == kVekOk);
    refhost::ReadOutcome read = refhost::ReadBmp(session.env, file);
    REQUIRE(read.result == kVekOk);
    REQUIRE(read.image.kind == kPixelIndexed);
    REQUIRE(read.image.componentBits == 8);
    for (int32_t y = 0; y < image.height; ++y) {
        CAPTURE(y);
        CHECK(std::memcmp(read.image.row(y), image.row(y), 65535) == 0);
    }
    testing::CheckBalanced(session.env);
}

namespace {

// A host receptor that hands everything it receives on to another receptor:
// what a host converting one stream into another puts between a reader and
// a writer.
struct Forwarder {
    IVekReceptorPixels iface;
    IVekReceptorPixels* target;

    static IVekReceptorPixels* Target(IVekReceptorPixels* self) { return reinterpret_cast<Forwarder*>(self)->target; }
    static VekResult VEK_CALL QueryInterface(IVekReceptorPixels*, const VekGuid*, void** out) {
        *out = nullptr;
        return kErrNoInterface;
    }
    static uint32_t VEK_CALL Count(IVekReceptorPixels*) { return 1; }
    static VekResult VEK_CALL Reserved(IVekReceptorPixels*, int32_t) { return kVekOk; }
    static VekResult VEK_CALL Negotiate(IVekReceptorPixels* self, int32_t kindCount, int32_t* kinds, int32_t sizeCount,
                                        PixelSize* sizes, int32_t reserved, int32_t orderCount, int32_t* orders) {
        IVekReceptorPixels* t = Target(self);
        return t->ops->NegotiateFormat(t, kindCount, kinds, sizeCount, sizes, reserved, orderCount, orders);
    }
    static VekResult VEK_CALL Begin(IVekReceptorPixels* self, const PixelImageInfo* info) {
        IVekReceptorPixels* t = Target(self);
        return t->ops->BeginImage(t, info);
    }
    static VekResult VEK_CALL Row(IVekReceptorPixels* self, int32_t index, const uint8_t* pixels, int32_t bytes) {
        IVekReceptorPixels* t = Target(self);
        return t->ops->PutRow(t, index, pixels, bytes);
    }
    static VekResult VEK_CALL End(IVekReceptorPixels* self) {
        IVekReceptorPixels* t = Target(self);
        return t->ops->EndImage(t);
    }
};

const IVekReceptorPixelsOps kForwarderOps = {
    &Forwarder::QueryInterface, &Forwarder::Count,     &Forwarder::Count, &Forwarder::Reserved, &Forwarder::Reserved,
    &Forwarder::Negotiate,      &Forwarder::Begin,     &Forwarder::Row,   &Forwarder::End,
};

}  // namespace

TEST_CASE("BMP to BMP on one instance: the read streams straight into the write") {
    struct Case {
        const char* name;
        int32_t kind, indexBits, storedDepth, convertedDepth;
    };
    // The stored file is made at storedDepth, then converted on one instance
    // to convertedDepth; the result must equal a direct write at that depth.
    const Case cases[] = {
        {"8-bit to RLE8", kPixelIndexed, 8, kDepth8, kDepth8RLE},
        {"RLE8 to 8-bit", kPixelIndexed, 8, kDepth8RLE, kDepth8},
        {"32-bit with alpha to 32-bit", kPixelRGBA, 8, kDepth32Alpha, kDepth32Alpha},
        {"24-bit to 16-bit", kPixelRGB, 8, kDepth24, kDepth16},
        {"4-bit to 24-bit", kPixelIndexed, 4, kDepth8, kDepth24},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        WriterFixture fixture;
        const SourceImage image = refhost::NoiseImage(c.kind, c.indexBits, 37, 9, 11);
        const Bytes stored = fixture.Write(image, c.storedDepth);
        const Bytes direct = fixture.Write(refhost::NoiseImage(c.kind, c.indexBits, 37, 9, 11), c.convertedDepth);

        auto reader = fixture.instance->Get<IVekReader>(kIidVekReader);
        REQUIRE(reader);
        REQUIRE(reader->ops->SetReadSource(reader.get(), fixture.env.AddMemorySource(refhost::MakeMemoryFile(stored))) ==
                kVekOk);
        refhost::PixelSourceHost& source = fixture.Source(image);
        // The read goes into the receptor the write hands the source.
        Forwarder forwarder{{&kForwarderOps}, nullptr};
        VekResult readResult = kErrGeneric;
        source.pushOverride = [&](IVekReceptorPixels* handed) {
            forwarder.target = handed;
            readResult = reader->ops->ReadImage(reader.get(), &forwarder.iface, &kIidVekReceptorPixels);
            return readResult;
        };
        const Bytes converted = fixture.Write(source, c.convertedDepth);
        CHECK(readResult == kVekOk);
        CHECK(converted == direct);
    }
}
