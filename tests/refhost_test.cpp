// The reference host's own behaviour, which every module test relies on:
// stream semantics over memory and real files, fault injection, a ledger
// that actually notices an imbalance, and the receptor's size limits.
#include "refhost/property_list_host.h"
#include "refhost/read_bmp.h"
#include "refhost/stream_host.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/module_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

using refhost::HostOp;
using refhost::StreamHost;
using testing::HostSession;

namespace {

// Puts the file beside the program under a fixed name. Nothing makes the name unique, so a caller
// has to remove the file before and after use.
std::string TempPath(const char* name) {
    return refhost::ModuleLibrary::ProgramFolder() + refhost::platform::PathSeparator() + name;
}

// Reads up to count bytes and cuts the result to what came. Reaching the end is not an error: the
// stream must still answer kVekOk, even with no bytes left.
std::vector<uint8_t> ReadAll(StreamHost& stream, uint32_t count) {
    std::vector<uint8_t> bytes(count);
    uint32_t got = 0;
    REQUIRE(stream.Read(bytes.data(), count, &got, false) == kVekOk);
    bytes.resize(got);
    return bytes;
}

// A short write fails the test here, so callers may take it that all their bytes were stored.
void Write(StreamHost& stream, const std::vector<uint8_t>& bytes) {
    uint32_t written = 0;
    REQUIRE(stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written) == kVekOk);
    REQUIRE(written == bytes.size());
}

}  // namespace

TEST_CASE("streams read, peek, write and extend the same over memory and over files") {
    HostSession session;
    auto& env = session.env;
    const std::string path = TempPath("refhost_stream.bin");
    // Starts without a file, so nothing left by a run that stopped half-way can reach the checks.
    std::remove(path.c_str());
    // Lives outside the loop body, so the reading stream, which is a new object, finds what the
    // writing stream stored.
    auto memory = refhost::MakeMemoryFile();

    for (bool overFile : {false, true}) {
        CAPTURE(overFile);
        {
            StreamHost& out = overFile ? env.NewFileStream(path) : env.NewMemoryStream(memory);
            REQUIRE(out.Open(kStreamWrite, kStreamOpenFlag) == kVekOk);
            Write(out, {1, 2, 3});
            // Past the end: the gap reads back as zeros.
            REQUIRE(out.SetPosition(6) == kVekOk);
            Write(out, {9});
            // Going back overwrites in place and does not cut the rest. The content is then 1 7 3
            // 0 0 0 9: the 9 written at position 6 made seven bytes, and the 7 replaced the 2. One
            // byte written from position 1 leaves the position at 2.
            REQUIRE(out.SetPosition(1) == kVekOk);
            Write(out, {7});
            int32_t position = -1;
            REQUIRE(out.GetPosition(&position) == kVekOk);
            CHECK(position == 2);
            out.Close();
            out.Release();
        }
        StreamHost& in = overFile ? env.NewFileStream(path) : env.NewMemoryStream(memory);
        REQUIRE(in.Open(kStreamRead, kStreamOpenFlag) == kVekOk);
        std::vector<uint8_t> peeked(4);
        uint32_t got = 0;
        // The last argument asks for a peek: the bytes are delivered but the position stays, so
        // the next read starts again with the 1.
        REQUIRE(in.Read(peeked.data(), 4, &got, true) == kVekOk);
        CHECK(got == 4);
        // Asks for far more than is there and gets the seven bytes that exist, as a success.
        CHECK(ReadAll(in, 100) == std::vector<uint8_t>{1, 7, 3, 0, 0, 0, 9});
        CHECK(std::vector<uint8_t>(peeked.begin(), peeked.end()) == std::vector<uint8_t>{1, 7, 3, 0});
        CHECK(ReadAll(in, 10).empty());
        in.Close();
        in.Release();
    }
    // Both streams on the file are closed and released by now; some platforms do not remove a file
    // that is still open.
    std::remove(path.c_str());
    testing::CheckBalanced(env);
}

TEST_CASE("fault injection fails or shortens exactly the call it names") {
    HostSession session;
    auto& env = session.env;
    auto file = refhost::MakeMemoryFile({10, 20, 30, 40, 50});
    StreamHost& stream = env.NewMemoryStream(file);
    REQUIRE(stream.Open(kStreamRead, kStreamOpenFlag) == kVekOk);
    // Calls are counted from 1. The plan for the five bytes: read 1 is normal, read 2 fails, read
    // 3 is cut to one byte, read 4 delivers one byte and fails as well, and read 5 is normal
    // again.
    env.faults().FailAt(HostOp::Read, 2, kErrOutOfMemory);
    env.faults().ShortAt(HostOp::Read, 3, 1);
    env.faults().FailAfter(HostOp::Read, 4, 1, kErrEndOfData);

    uint8_t buffer[4];
    // A value no read here can give, so a count that Read forgot to set would show.
    uint32_t got = 99;
    CHECK(stream.Read(buffer, 2, &got, false) == kVekOk);
    CHECK(got == 2);
    // The failed read reports no bytes and does not move the position: the next one goes on with
    // 30, straight after 10 and 20.
    CHECK(stream.Read(buffer, 2, &got, false) == kErrOutOfMemory);
    CHECK(got == 0);
    CHECK(stream.Read(buffer, 2, &got, false) == kVekOk);
    CHECK(got == 1);
    CHECK(buffer[0] == 30);
    // Bytes moved, and a failure.
    CHECK(stream.Read(buffer, 2, &got, false) == kErrEndOfData);
    CHECK(got == 1);
    CHECK(buffer[0] == 40);
    // No fault is set for this call. It gets one byte of the two asked for because 50 is the last
    // in the file.
    CHECK(stream.Read(buffer, 2, &got, false) == kVekOk);
    CHECK(got == 1);
    CHECK(buffer[0] == 50);
    // Failed and shortened calls count too, which is what keeps the numbers given to FailAt and
    // the others predictable.
    CHECK(env.faults().Calls(HostOp::Read) == 5);
    stream.Close();
    stream.Release();
    testing::CheckBalanced(env);
}

TEST_CASE("the receptor refuses at BeginImage an image over its byte or row limit; rows say why") {
    // 2 x 3 pixels of RGB: 18 bytes in 3 rows.
    fixtures::BmpFields fields;
    fields.width = 2;
    fields.height = 3;
    // Each row has 6 bytes of pixels, which the BMP format pads to 8. The limit below counts the
    // 18 bytes of pixels and not the 24 stored in the file, as the case that meets it exactly
    // shows.
    fields.pixels = fixtures::PadRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18}});
    const std::vector<uint8_t> file = fixtures::BuildBmp(fields);
    struct Case {
        const char* name;
        uint64_t maxBytes;
        int64_t maxRows;
        bool keep;
        VekResult result;
        const char* refusal;
    };
    const char* const kRowOver = "image of 3 rows is over the limit of 2 rows";
    // The byte limit applies only when pixels are kept, the row limit in either case. Only the row
    // limit leaves a text; a refusal by bytes has the same result code but an empty reason.
    const Case cases[] = {
        {"both limits met exactly", 18, 3, true, kVekOk, ""},
        {"a byte over", 17, 3, true, kErrOutOfMemory, ""},
        {"bytes count only for an image that is kept", 17, 3, false, kVekOk, ""},
        {"a row over", 18, 2, true, kErrOutOfMemory, kRowOver},
        {"rows count also for an image that is not kept", 18, 2, false, kErrOutOfMemory, kRowOver},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        HostSession session;
        refhost::ReceptorPlan plan;
        // Fixes the kind at RGB, so an image of 6 pixels comes to the 18 bytes the cases count
        // with.
        plan.preferKind = kPixelRGB;
        plan.maxImageBytes = c.maxBytes;
        plan.maxImageRows = c.maxRows;
        plan.keepPixels = c.keep;
        const refhost::ReadOutcome read = refhost::ReadBmp(session.env, refhost::MakeMemoryFile(file), plan);
        CHECK(read.result == c.result);
        // A refusal happens before the first row, so the count is 0 and never a part of the three.
        CHECK(read.receptor->rowsReceived() == (c.result == kVekOk ? 3 : 0));
        CHECK(read.receptor->refusal() == c.refusal);
        testing::CheckBalanced(session.env);
    }
}

TEST_CASE("the ledger reports each kind of imbalance") {
    HostSession session;
    auto& env = session.env;

    // A stream is on the ledger from its creation, even unopened, and only Release takes it off.
    StreamHost& leaked = env.NewMemoryStream(refhost::MakeMemoryFile());
    CHECK(env.Report().find("HostStream") != std::string::npos);
    leaked.Release();
    CHECK(env.Report().empty());

    StreamHost& open = env.NewMemoryStream(refhost::MakeMemoryFile());
    REQUIRE(open.Open(kStreamRead, kStreamOpenFlag) == kVekOk);
    // Released while still open: the object itself is given back, but the missing Close must be
    // reported on its own.
    open.Release();
    CHECK(env.Report().find("open stream") != std::string::npos);

    // A new session, so the open stream reported above cannot get mixed up with what is looked for
    // next.
    HostSession fresh;
    auto& list = fresh.env.Make<refhost::PropertyListHost>();
    list.Release();
    // One Release too many, made on purpose. It relies on the environment still holding the object
    // after its last Release, so that the extra call can be recorded.
    list.Release();
    CHECK(fresh.env.Report().find("Release after the last Release") != std::string::npos);

    HostSession blocks;
    void* block = blocks.env.allocator().Allocate(16);
    CHECK(blocks.env.Report().find("not freed") != std::string::npos);
    blocks.env.allocator().Free(block);
    CHECK(blocks.env.Report().empty());
}

TEST_CASE("resource uses nest, end innermost first, and are reported when left open") {
    HostSession session;
    auto& callback = session.env.callback();
    // Only its address matters: it stands for the module, and BeginResourceUse must hand the same
    // pointer back.
    int module = 0;
    uint32_t outer = 0, inner = 0;
    CHECK(callback.BeginResourceUse(&module, &outer) == &module);
    CHECK(callback.BeginResourceUse(&module, &inner) == &module);
    CHECK(inner != outer);
    // The same module may have several uses open at once, each with an id of its own, and the
    // report names them until they are ended.
    CHECK(callback.openResourceUses() == 2);
    CHECK(session.env.Report().find("BeginResourceUse without EndResourceUse") != std::string::npos);
    CHECK(callback.EndResourceUse(&module, inner) == kVekOk);
    CHECK(callback.EndResourceUse(&module, outer) == kVekOk);
    CHECK(session.env.Report().empty());

    // A separate session for the wrong order, since the use that is refused here stays open. Both
    // ids are filled anew by this session's callback.
    HostSession crossed;
    auto& other = crossed.env.callback();
    CHECK(other.BeginResourceUse(&module, &outer) == &module);
    CHECK(other.BeginResourceUse(&module, &inner) == &module);
    // The inner use is still open, so ending the outer one is refused and also noted in the
    // report.
    CHECK(other.EndResourceUse(&module, outer) == kErrGeneric);
    CHECK(crossed.env.Report().find("out of order") != std::string::npos);
}

TEST_CASE("property lists keep types, sizes and order") {
    HostSession session;
    auto& list = session.env.Make<refhost::PropertyListHost>();
    int32_t bits = 16;
    REQUIRE(list.Set(kPropInt32, &bits, 4, "Bits") == kVekOk);
    // The size is 0 for a string, yet the whole text is stored, as the check on Name shows.
    REQUIRE(list.Set(kPropString, "hello", 0, "Name") == kVekOk);
    bits = 8;
    // Setting a name that exists replaces its value where it stands: there are still two entries,
    // and Bits keeps the first place instead of moving behind Name.
    REQUIRE(list.Set(kPropInt32, &bits, 4, "Bits") == kVekOk);
    REQUIRE(list.properties().size() == 2);
    CHECK(list.properties()[0].first == "Bits");
    CHECK(list.Int("Bits") == 8);
    CHECK(list.String("Name") == std::string("hello"));

    int32_t value = 0;
    CHECK(list.Get(kPropInt32, &value, 4, "Missing") == kErrGeneric);
    // The type must match the stored one; an Int32 is not converted to a Bool.
    CHECK(list.Get(kPropBool, &value, 1, "Bits") == kErrGeneric);
    char text[3];
    // The text needs 6 bytes with its terminator and the buffer has 3. The call fails instead of
    // handing over a shortened text.
    CHECK(list.Get(kPropString, text, sizeof text, "Name") == kErrGeneric);  // too small for "hello"
    list.Release();
    testing::CheckBalanced(session.env);
}

TEST_CASE("the receptor refuses an image over its pixel limit at BeginImage, kept or not, and says why") {
    struct Row {
        const char* name;
        int32_t width, height;
        uint64_t limit;
        bool keep;
        bool refused;
    };
    // The first size has 2^48 pixels. Multiplied in 32 bits that would come to 0 and pass any
    // limit, so the product has to be formed in 64 bits. The others use 7 x 3 = 21 pixels: a limit
    // of 21 is still met, 20 is not.
    const Row rows[] = {
        {"2^24 x 2^24 under the default limit", 1 << 24, 1 << 24, refhost::ReceptorPlan::kDefaultMaxPixels, false, true},
        {"exactly the limit", 7, 3, 21, true, false},
        {"one pixel over the limit", 7, 3, 20, true, true},
        {"one pixel over, rows only checked", 7, 3, 20, false, true},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        // An RLE8 file that ends its bitmap at once: every row blank.
        fixtures::BmpFields bmpFields;
        bmpFields.width = row.width;
        bmpFields.height = row.height;
        bmpFields.bitsPerPixel = 8;
        bmpFields.compression = 1;
        bmpFields.palette.assign(256, {1, 2, 3});
        // In RLE8 data the pair 0, 1 marks the end of the bitmap, so two bytes are enough for any
        // size in the header. This lets a tiny file announce the huge image.
        bmpFields.pixels = {0, 1};
        HostSession session;
        refhost::ReceptorPlan plan;
        plan.maxPixels = row.limit;
        // Whether pixels are kept makes no difference to this limit, unlike the limit on bytes.
        plan.keepPixels = row.keep;
        auto outcome = refhost::ReadBmp(session.env, refhost::MakeMemoryFile(fixtures::BuildBmp(bmpFields)), plan);
        if (row.refused) {
            CHECK(outcome.result == kErrOutOfMemory);
            CHECK(outcome.receptor->rowsReceived() == 0);
            // The text names the size and the limit in force, for example "image of 7 x 3 pixels
            // is over the limit of 20 pixels".
            CHECK(outcome.receptor->refusal() == "image of " + std::to_string(row.width) + " x " +
                                                     std::to_string(row.height) + " pixels is over the limit of " +
                                                     std::to_string(row.limit) + " pixels");
        } else {
            CHECK(outcome.result == kVekOk);
            CHECK(outcome.receptor->ended());
            CHECK(outcome.receptor->refusal().empty());
        }
        testing::CheckBalanced(session.env);
    }
}
