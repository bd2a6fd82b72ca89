// IVekWriter as a host drives it: the receptor slots, the export options
// read, set and defaulted through host property lists, WriteToFile and
// WriteToStream, and what each releases on every path.
#include "refhost/pixel_receptor_host.h"
#include "tests/support/writer_fixture.h"

#include <climits>
#include <cstdio>

using refhost::HostOp;
using refhost::PixelSourceHost;
using refhost::PropertyListHost;
using testing::Bytes;
using testing::WriterFixture;

namespace {

const VekResult kHostCode = VEK_RESULT(0x80047777u);  // a host failure the writer must pass up unchanged
const int32_t kMissing = INT32_MIN;                   // the property is not in the list

// The alpha bit-fields option: left out of the list, or set to 0 or 1.
enum class Alpha { kAbsent, kOff, kOn };

// Makes a list in the session that the caller must release once the writer has read it. A value of
// kMissing leaves the property out altogether, which is a different case from a property set to 0.
PropertyListHost& OptionsList(refhost::Environment& env, int32_t bits, int32_t compression,
                              Alpha alpha = Alpha::kAbsent) {
    PropertyListHost& list = env.Make<PropertyListHost>();
    if (bits != kMissing) list.SetInt(kPropKeyBitsPerPixel, bits);
    if (compression != kMissing) list.SetInt(kPropKeyCompression, compression);
    if (alpha != Alpha::kAbsent) {
        const uint8_t value = alpha == Alpha::kOn ? 1 : 0;
        REQUIRE(list.Set(kPropBool, &value, 1, kPropKeyAlphaBitFields) == kVekOk);
    }
    return list;
}

// An empty field means that no list was made or that it gave no such value. An empty optional
// equals no plain value, so a check that alphaBitFields is false passes only when there is a value
// and it is off.
struct ListValues {
    VekResult result;
    std::optional<int32_t> bits, compression;
    std::optional<bool> alphaBitFields;
};

// Calls a slot that makes an options list, reads it, and releases it: the list is the caller's.
template <class Slot>
ListValues ReadList(IVekWriter* writer, Slot slot) {
    HostPropertyList* list = nullptr;
    // The slot runs first and fills list through its address. A failing slot may still have made a
    // list, so the test below looks at the pointer and not at the result, and releases the list
    // either way.
    ListValues values{slot(writer, &list), std::nullopt, std::nullopt, std::nullopt};
    if (list != nullptr) {
        values.bits = PropertyListHost::From(list)->Int(kPropKeyBitsPerPixel);
        values.compression = PropertyListHost::From(list)->Int(kPropKeyCompression);
        values.alphaBitFields = PropertyListHost::From(list)->Bool(kPropKeyAlphaBitFields);
        list->ops->Release(list);
    }
    return values;
}

ListValues CurrentOptions(IVekWriter* writer) { return ReadList(writer, writer->ops->GetExportOptions); }

refhost::SourceImage SmallImage() { return refhost::NoiseImage(kPixelRGB, 8, 5, 3, 11); }

}  // namespace

TEST_CASE("the writer provides one receptor, IVekReceptorPixels") {
    WriterFixture fixture;
    IVekWriter* writer = fixture.writer.get();
    int32_t count = 0;
    CHECK(writer->ops->CountProvidedReceptors(writer, &count) == kVekOk);
    CHECK(count == 1);
    VekGuid iid{};
    CHECK(writer->ops->GetProvidedReceptor(writer, 0, &iid) == kVekOk);
    CHECK(VekGuidEqual(&iid, &kIidVekReceptorPixels));
    // Only index 0 exists, so 1 and -1 are the nearest wrong ones on each side. Both calls get the
    // same zeroed id, which must still be zero afterwards: a refused index writes nothing.
    VekGuid untouched{};
    CHECK(writer->ops->GetProvidedReceptor(writer, 1, &untouched) == kErrGeneric);
    CHECK(writer->ops->GetProvidedReceptor(writer, -1, &untouched) == kErrGeneric);
    const VekGuid zero{};
    CHECK(VekGuidEqual(&untouched, &zero));
    CHECK(writer->ops->GetProvidedReceptor(writer, 0, nullptr) == kErrGeneric);
    CHECK(writer->ops->CountProvidedReceptors(writer, nullptr) == kErrGeneric);
    // Starting from 7 shows that the 0 was written by the call. This slot accepts a null pointer
    // with success, where the two slots above refuse one.
    int32_t reserved = 7;
    CHECK(writer->ops->WriterReservedQuery(writer, &reserved) == kVekOk);
    CHECK(reserved == 0);
    CHECK(writer->ops->WriterReservedQuery(writer, nullptr) == kVekOk);
}

TEST_CASE("SetExportOptions reads the properties into the options; GetExportOptions writes all three back") {
    struct Case {
        int32_t bits, compression;          // set
        Alpha alpha;
        int32_t wantBits, wantCompression;  // read back
        bool wantAlpha;
    };
    const Alpha absent = Alpha::kAbsent, off = Alpha::kOff, on = Alpha::kOn;
    // Values the writer does not keep as given come back settled: compression 5 at 8 bits reads as
    // 1, compression 1 at 16 or 24 bits reads as 0, and the bit counts 12 and -8 both end as 24.
    const Case cases[] = {
        {8, 0, absent, 8, 0, false},   {8, 1, absent, 8, 1, false},  {8, 5, absent, 8, 1, false},
        {16, 1, absent, 16, 0, false}, {12, 0, absent, 24, 0, false}, {24, 1, absent, 24, 0, false},
        {32, 0, absent, 32, 0, false}, {-8, 0, absent, 24, 0, false},
        // The option is kept as set at every depth; only 32-bit output makes use of it.
        {32, 0, on, 32, 0, true},      {32, 0, off, 32, 0, false},    {24, 0, on, 24, 0, true},
        {8, 1, on, 8, 1, true},
    };
    WriterFixture fixture;
    IVekWriter* writer = fixture.writer.get();
    const ListValues fresh = CurrentOptions(writer);  // a new instance
    CHECK(fresh.bits == 24);
    CHECK(fresh.compression == 0);
    CHECK(fresh.alphaBitFields == false);
    for (const Case& c : cases) {
        CAPTURE(c.bits);
        CAPTURE(c.compression);
        CAPTURE(static_cast<int>(c.alpha));
        // The option on first: a list without it (a host that predates it) turns it off.
        REQUIRE(fixture.SetOptions(kDepth32Alpha, true) == kVekOk);
        PropertyListHost& list = OptionsList(fixture.env, c.bits, c.compression, c.alpha);
        CHECK(writer->ops->SetExportOptions(writer, list.get()) == kVekOk);
        list.Release();
        const ListValues current = CurrentOptions(writer);
        CHECK(current.result == kVekOk);
        CHECK(current.bits == c.wantBits);
        CHECK(current.compression == c.wantCompression);
        CHECK(current.alphaBitFields == c.wantAlpha);
        // The defaults must not follow the current options. In the last case the writer holds 8, 1
        // and true while this list still says 24, 0 and false.
        const ListValues defaults = ReadList(writer, writer->ops->GetDefaultExportOptions);
        CHECK(defaults.result == kVekOk);
        CHECK(defaults.bits == 24);
        CHECK(defaults.compression == 0);
        CHECK(defaults.alphaBitFields == false);
    }
}

TEST_CASE("a property that cannot be read keeps the depth and passes the host's code up") {
    WriterFixture fixture;
    IVekWriter* writer = fixture.writer.get();
    // 16 bits is neither the starting depth of 24 nor the 8 or 24 that the failing lists ask for,
    // so finding 16 at the end means the old depth was kept. Each SUBCASE runs this test case
    // again from the top with a fresh fixture.
    REQUIRE(fixture.SetDepth(kDepth16) == kVekOk);
    SUBCASE("compression missing, even with 24 bits") {
        PropertyListHost& list = OptionsList(fixture.env, 24, kMissing);
        CHECK(writer->ops->SetExportOptions(writer, list.get()) == kErrGeneric);
        list.Release();
    }
    SUBCASE("bits missing") {
        PropertyListHost& list = OptionsList(fixture.env, kMissing, 0);
        CHECK(writer->ops->SetExportOptions(writer, list.get()) == kErrGeneric);
        list.Release();
    }
    SUBCASE("either read failing") {
        for (uint64_t n : {1u, 2u}) {
            CAPTURE(n);
            PropertyListHost& list = OptionsList(fixture.env, 8, 1);
            // Clear sets the call counts back to zero, so n counts the reads from here on: 1 and 2
            // are the two required properties, and a third read is the optional one tested below.
            fixture.env.faults().Clear();
            fixture.env.faults().FailAt(HostOp::GetProperty, n, kHostCode);
            CHECK(writer->ops->SetExportOptions(writer, list.get()) == kHostCode);
            fixture.env.faults().Clear();
            list.Release();
        }
    }
    SUBCASE("the alpha bit-fields option failing to read: taken as absent, the depth still set") {
        // The list asks for the depth already set, so the shared checks after the subcases hold
        // here as well. The option is on in the list, so a value that got through despite the
        // failed read would show as true.
        PropertyListHost& list = OptionsList(fixture.env, 16, 0, Alpha::kOn);
        fixture.env.faults().Clear();
        fixture.env.faults().FailAt(HostOp::GetProperty, 3, kHostCode);
        CHECK(writer->ops->SetExportOptions(writer, list.get()) == kVekOk);
        fixture.env.faults().Clear();
        list.Release();
        CHECK(CurrentOptions(writer).alphaBitFields == false);
    }
    SUBCASE("no list") { CHECK(writer->ops->SetExportOptions(writer, nullptr) == kErrGeneric); }
    // Reached by every subcase: 8 and 24 must not have got through, not even where the bits were
    // there and only the compression was missing.
    const ListValues kept = CurrentOptions(writer);
    CHECK(kept.bits == 16);
    CHECK(kept.compression == 0);
}

TEST_CASE("making an options list: host failures are passed up, and the list is the caller's") {
    struct Case {
        const char* name;
        HostOp op;
        uint64_t n;
        // Once the list exists, a failing property does not take it back: the caller gets the
        // error and a list it must release. The two earlier faults leave the pointer null.
        bool listMade;
    };
    const Case cases[] = {
        {"no factory", HostOp::CreateHostObject, 1, false},
        {"no list", HostOp::CreateList, 1, false},
        {"bits not set", HostOp::SetProperty, 1, true},
        {"compression not set", HostOp::SetProperty, 2, true},
    };
    WriterFixture fixture;
    IVekWriter* writer = fixture.writer.get();
    for (const Case& c : cases) {
        for (auto slot : {writer->ops->GetExportOptions, writer->ops->GetDefaultExportOptions}) {
            INFO(std::string(c.name));
            fixture.env.faults().Clear();
            fixture.env.faults().FailAt(c.op, c.n, kHostCode);
            HostPropertyList* list = nullptr;
            CHECK(slot(writer, &list) == kHostCode);
            CHECK((list != nullptr) == c.listMade);
            if (list != nullptr) list->ops->Release(list);
            // The factory was released whatever happened.
            CHECK(fixture.env.ledger().Alive("HostPropertyListFactory") == 0);
        }
    }
    // With the counts at zero again, the last check shows that a null pointer is refused before a
    // factory is asked for.
    fixture.env.faults().Clear();
    CHECK(writer->ops->GetExportOptions(writer, nullptr) == kErrGeneric);
    CHECK(writer->ops->GetDefaultExportOptions(writer, nullptr) == kErrGeneric);
    CHECK(fixture.env.faults().Calls(HostOp::CreateHostObject) == 0);
}

TEST_CASE("WriteToFile empties the file first: a shorter BMP leaves no old bytes behind") {
    const std::string path = testing::ScratchPath("write-to-file.bmp");
    // The old file is far longer than the new one: a row of 5 pixels is 15 bytes padded to 16, so
    // three rows make 48, plus the headers, against 5000. If the file were not emptied, old 0xAB
    // bytes would follow the BMP and the comparison would fail.
    testing::WriteFile(path, Bytes(5000, 0xAB));
    WriterFixture fixture;
    const Bytes inMemory = fixture.Write(SmallImage(), kDepth24);
    {
        PixelSourceHost& source = fixture.Source(SmallImage());
        CHECK(refhost::ExportToFile(fixture.env, source, kDepth24, path) == kVekOk);
    }
    CHECK(testing::ReadFile(path) == inMemory);
    std::remove(path.c_str());
}

TEST_CASE("WriteToFile passes host failures up and releases everything it obtained") {
    struct Case {
        const char* name;
        HostOp op;
        // Whether the source has been called by the time the write gives up. The first four faults
        // come while the file is still being set up, so callsMade must stay 0; a failing Write
        // comes after the source has been asked.
        bool sourceAsked;
    };
    const Case cases[] = {
        {"no file services", HostOp::CreateHostObject, false},
        {"no path", HostOp::GetFilePath, false},
        {"no stream", HostOp::CreateFileStream, false},
        {"Open fails: the stream is still flushed, closed and released", HostOp::Open, false},
        {"a Write fails", HostOp::Write, true},
    };
    const std::string path = testing::ScratchPath("write-to-file-faults.bmp");
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        WriterFixture fixture;
        PixelSourceHost& source = fixture.Source(SmallImage());
        fixture.env.faults().FailAt(c.op, 1, kHostCode);
        CHECK(refhost::ExportToFile(fixture.env, source, kDepth24, path) == kHostCode);
        CHECK((source.callsMade > 0) == c.sourceAsked);
        // Checked while writer and instance are alive, so a stream or file services object held
        // until teardown would be seen here.
        CHECK(fixture.env.ledger().Alive("HostStream") == 0);
        CHECK(fixture.env.ledger().Alive("HostFileServices") == 0);
    }
    std::remove(path.c_str());
}

TEST_CASE("WriteToStream releases the stream it is handed on every path") {
    WriterFixture fixture;
    IVekWriter* writer = fixture.writer.get();
    auto file = refhost::MakeMemoryFile();
    SUBCASE("no pixel source") { CHECK(refhost::WriteToMemory(fixture.env, writer, file) == kErrGeneric); }
    SUBCASE("no receptor to be had") {
        writer->ops->SetPixelSource(writer, fixture.Source(SmallImage()).get());
        fixture.env.faults().Clear();
        fixture.env.faults().FailAt(HostOp::Allocate, 1);
        CHECK(refhost::WriteToMemory(fixture.env, writer, file) == kErrOutOfMemory);
    }
    SUBCASE("no stream") { CHECK(writer->ops->WriteToStream(writer, nullptr) == kErrGeneric); }
    // For all three subcases: a write that cannot start puts no byte into the file and keeps no
    // stream.
    CHECK(file->bytes.empty());
    CHECK(fixture.env.ledger().Alive("HostStream") == 0);
}

TEST_CASE("a source that stops early: its failure, or kErrGeneric when it claims success") {
    WriterFixture fixture;
    const refhost::SourceImage image = SmallImage();
    // Calls: 0 negotiation, 1 BeginImage, 2-4 rows, 5 EndImage.
    for (int stopAt : {0, 1, 2, 4, 5}) {
        for (int32_t depth : {kDepth24, kDepth8RLE}) {
            for (VekResult stop : {kVekOk, kHostCode}) {
                CAPTURE(stopAt);
                CAPTURE(depth);
                CAPTURE(stop);
                // One fixture serves all 20 writes, so each but the first starts on an instance
                // whose last write was cut short. The image has three rows: stopping before call 4
                // gives two of them, and stopping before call 5 gives all three but no EndImage,
                // which must fail as well.
                PixelSourceHost& source = fixture.Source(image);
                source.StopBefore(stopAt, stop);
                VekResult result = kVekOk;
                fixture.Write(source, depth, &result);
                CHECK(result == (stop == kVekOk ? kErrGeneric : kHostCode));
                // An abandoned encoder goes with its write, before the host closes the stream:
                // nothing is written into it later (the ledger would record a late call).
                CHECK(fixture.env.ledger().Alive("HostStream") == 0);
            }
        }
    }
}

TEST_CASE("a read on the same instance during a write leaves the write alone") {
    // A host converting BMP to BMP on one instance reads through the
    // instance's reader while its writer is writing.
    WriterFixture fixture;
    const refhost::SourceImage image = refhost::NoiseImage(kPixelIndexed, 8, 6, 4, 3);
    // Used twice: as the bytes the disturbed write must match, and as the BMP that is read during
    // it.
    const Bytes plain = fixture.Write(image, kDepth8RLE);
    const uint32_t readSource = fixture.env.AddMemorySource(refhost::MakeMemoryFile(plain));
    auto reader = fixture.instance->Get<IVekReader>(kIidVekReader);
    auto receptor = fixture.instance->Get<IVekReceptorPixels>(kIidVekReceptorPixels);
    REQUIRE(reader);
    REQUIRE(receptor);
    PixelSourceHost& source = fixture.Source(image);
    int reads = 0;
    source.beforeCall = [&](int call) {
        // Call 2 brings the first row and call 3 the second, so the read runs with one of the four
        // rows delivered.
        if (call != 3) return;
        reader->ops->SetReadSource(reader.get(), readSource);
        // Into a receptor of the instance that feeds no write: refused.
        CHECK(reader->ops->ReadImage(reader.get(), receptor.get(), &kIidVekReceptorPixels) != kVekOk);
        auto& host = fixture.env.Make<refhost::PixelReceptorHost>();
        CHECK(reader->ops->ReadImage(reader.get(), host.get(), &kIidVekReceptorPixels) == kVekOk);
        reads += host.ended() ? 1 : 0;
    };
    CHECK(fixture.Write(source, kDepth8RLE) == plain);
    // Shows that the hook ran and its read got to the end; without this, equal bytes could also
    // mean that no read took place.
    CHECK(reads == 1);
}

TEST_CASE("writes nested on one instance or two, on one thread: each gets the bytes it gets alone") {
    // The dithered depths first: each row's dither follows from the rows
    // before it in the same image, so a generator shared between the two
    // writes would change both.
    const refhost::SourceImage outerImage = refhost::NoiseImage(kPixelRGB, 8, 40, 6, 11);
    const refhost::SourceImage innerImage = refhost::NoiseImage(kPixelRGB, 8, 33, 5, 12);
    for (int32_t outerDepth : {kDepth8, kDepth8RLE, kDepth24}) {
        for (int32_t innerDepth : {kDepth8RLE, kDepth8, kDepth32Alpha}) {
            for (bool sameInstance : {true, false}) {
                CAPTURE(outerDepth);
                CAPTURE(innerDepth);
                CAPTURE(sameInstance);
                // Two fixtures are two sessions, each with its own balance check. With
                // sameInstance the second stays idle and both writes go through one writer.
                WriterFixture outer;
                WriterFixture other;
                WriterFixture& inner = sameInstance ? outer : other;
                const Bytes outerAlone = outer.Write(outerImage, outerDepth);
                const Bytes innerAlone = inner.Write(innerImage, innerDepth);

                PixelSourceHost& innerSource = inner.Source(innerImage);
                PixelSourceHost& outerSource = outer.Source(outerImage);
                Bytes nested;
                // Between two rows of the outer image, a whole inner image.
                outerSource.beforeCall = [&](int call) {
                    // The outer image's six rows are calls 2 to 7, so the inner write starts with
                    // two rows delivered and four to come. On one instance it also sets its own
                    // depth and pixel source on the writer that is still busy with the outer
                    // write.
                    if (call != 4) return;
                    VekResult result = kErrGeneric;
                    nested = inner.Write(innerSource, innerDepth, &result);
                    CHECK(result == kVekOk);
                };
                CHECK(outer.Write(outerSource, outerDepth) == outerAlone);
                // nested stays empty if the hook never runs, so this also proves that the inner
                // write took place.
                CHECK(nested == innerAlone);
            }
        }
    }
}

TEST_CASE("the export options a write begins with are the ones it writes, whenever they change during it") {
    struct Case {
        const char* name;
        int32_t depth, changedTo;
        int call;  // the receptor call before which the options change
    };
    const Case cases[] = {
        {"RLE8, changed to 24-bit after BeginImage", kDepth8RLE, kDepth24, 2},
        {"RLE8, changed to 16-bit before EndImage", kDepth8RLE, kDepth16, 5},
        {"24-bit, changed to RLE8 between two rows", kDepth24, kDepth8RLE, 3},
        {"32-bit, changed to 8-bit before EndImage", kDepth32Alpha, kDepth8, 5},
        {"RLE8, changed to 24-bit after the negotiation", kDepth8RLE, kDepth24, 1},
        {"24-bit, changed to RLE8 before the negotiation", kDepth24, kDepth8RLE, 0},
    };
    const refhost::SourceImage image = refhost::NoiseImage(kPixelRGBA, 8, 5, 3, 5);
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        WriterFixture fixture;
        const Bytes plain = fixture.Write(image, c.depth);
        PixelSourceHost& source = fixture.Source(image);
        source.beforeCall = [&](int call) {
            // SetDepth goes to the very writer that is in the middle of the write. In the second
            // case it comes at call 5, after all three rows were delivered for RLE8 and before
            // EndImage, so the file must still be finished as RLE8.
            if (call == c.call) CHECK(fixture.SetDepth(c.changedTo) == kVekOk);
        };
        VekResult result = kErrGeneric;
        // Write sets c.depth before it starts, so even a change at call 0 comes after the write
        // has begun.
        const Bytes changed = fixture.Write(source, c.depth, &result);
        CHECK(result == kVekOk);
        CHECK(changed == plain);
    }
}

TEST_CASE("a stream that does not stand at 0: the BMP is written from where it stands, and left at its end") {
    const refhost::SourceImage rgb = refhost::RampImage(kPixelRGB, 8, 7, 4, 1);
    const refhost::SourceImage indexed = refhost::NoiseImage(kPixelIndexed, 4, 7, 4, 2);
    for (int32_t depth : {kDepth8, kDepth8RLE, kDepth16, kDepth24, kDepth32Alpha}) {
        CAPTURE(depth);
        WriterFixture fixture;
        const refhost::SourceImage& image = (depth == kDepth8 || depth == kDepth8RLE) ? indexed : rgb;
        const Bytes alone = fixture.Write(image, depth);

        const Bytes before(100, 0xEE);
        auto file = refhost::MakeMemoryFile(before);
        refhost::StreamHost& stream = fixture.env.NewMemoryStream(file);
        REQUIRE(stream.Open(kStreamWrite, kStreamOpenFlag) == kVekOk);
        REQUIRE(stream.SetPosition(100) == kVekOk);
        REQUIRE(fixture.SetDepth(depth) == kVekOk);
        fixture.writer->ops->SetPixelSource(fixture.writer.get(), fixture.Source(image).get());
        // WriteToStream releases the reference it is handed, so a second one is taken here;
        // without it the stream could be gone before the position check, the tail and Close.
        stream.AddRef();
        CHECK(fixture.writer->ops->WriteToStream(fixture.writer.get(), stream.get()) == kVekOk);
        CHECK(stream.position() == 100 + static_cast<int64_t>(alone.size()));
        // Whatever the host writes next follows the BMP.
        uint32_t written = 0;
        CHECK(stream.Write("tail", 4, &written) == kVekOk);
        stream.Close();
        stream.Release();

        // The slices below count from both ends and need at least 104 bytes, so a wrong size stops
        // the test here.
        REQUIRE(file->bytes.size() == before.size() + alone.size() + 4);
        CHECK(Bytes(file->bytes.begin(), file->bytes.begin() + 100) == before);
        // The BMP must equal the one written at 0. Offsets in a BMP header count from the BMP's
        // own start, so the 100 bytes before it must not be added to them.
        CHECK(Bytes(file->bytes.begin() + 100, file->bytes.end() - 4) == alone);
        CHECK(std::string(file->bytes.end() - 4, file->bytes.end()) == "tail");
    }
}
