// The same bytes everywhere: the golden files written through the module in
// memory, with their sizes and checksums, and every fixture file read
// through it, with a checksum of what it delivered.
#include "refhost/read_bmp.h"
#include "tests/support/golden_files.h"
#include "tests/support/thread_runner.h"
#include "tests/support/writer_fixture.h"

#include <algorithm>

using testing::Bytes;

// Images are written into memory, by the export path or the fixture's alpha bit-field writer, and
// compared by length and checksum; files are read back under a chosen kind and their delivered
// pixels summed the same way. Both cases walk recorded tables, so a deliberate change of output
// means new entries there.
TEST_CASE("golden checksums of files at every depth") {
    testing::TheModule();
    for (const testing::GoldenFile& golden : testing::GoldenFiles()) {
        INFO(std::string(golden.name));
        Bytes bytes;
        // Starts as a failure, so an export that sets no result is caught by the REQUIRE below.
        VekResult result = kErrGeneric;
        std::string problems;
        if (golden.alphaBitFields) {
            testing::WriterFixture fixture;
            bytes = fixture.WriteAlphaBitFields(golden.image());
            result = kVekOk;
        } else {
            // A thread of its own: the dither starts fresh, whatever ran before.
            testing::RunOnFreshThread([&] {
                refhost::Environment env(testing::TheModule());
                auto file = refhost::MakeMemoryFile();
                result = refhost::ExportImage(env, golden.image(), golden.depth, file);
                // Bytes and report are copied to the outer locals here, as the file and the
                // environment end with the lambda.
                bytes = file->bytes;
                problems = env.Report();
            });
        }
        REQUIRE(result == kVekOk);
        CHECK(problems.empty());
        CHECK(bytes.size() == golden.bytes);
        CHECK(testing::Checksum(bytes) == std::string(golden.checksum));
    }
}

TEST_CASE("golden checksums of every fixture decoded") {
    const std::vector<fixtures::NamedFile> files = testing::ReadFixtures();
    for (const fixtures::NamedFile& file : files) {
        // Checked in both directions: here a fixture without a golden read fails, and in the next
        // loop a golden read without its fixture.
        const auto& reads = testing::GoldenReads();
        CHECK_MESSAGE(std::any_of(reads.begin(), reads.end(),
                                  [&file](const testing::GoldenRead& read) { return file.name == read.file; }),
                      "no golden read of " << file.name);
    }
    for (const testing::GoldenRead& golden : testing::GoldenReads()) {
        INFO(golden.file << " asked for kind " << golden.preferKind);
        const auto file = std::find_if(files.begin(), files.end(),
                                       [&golden](const fixtures::NamedFile& f) { return f.name == golden.file; });
        // Stops the case before the end iterator is dereferenced.
        REQUIRE(file != files.end());
        refhost::ReceptorPlan plan;
        plan.preferKind = golden.preferKind;
        const refhost::CheckedRead read = refhost::ReadBmpChecked(testing::TheModule(), file->bytes, plan);
        REQUIRE(read.result == kVekOk);
        CHECK(read.problems.empty());
        CHECK(read.image.kind == golden.kind);
        Bytes decoded = read.image.pixels;
        // Indexed pixels are only slot numbers, so the palette joins the checksum; otherwise a
        // wrong colour would go unseen.
        if (read.image.kind == kPixelIndexed)
            decoded.insert(decoded.end(), read.image.palette.begin(), read.image.palette.end());
        CHECK(testing::Checksum(decoded) == std::string(golden.checksum));
    }
}
