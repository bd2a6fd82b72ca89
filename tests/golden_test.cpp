// The same bytes everywhere: the golden files written through the module in
// memory, with their sizes and checksums.
#include "tests/support/golden_files.h"
#include "tests/support/thread_runner.h"
#include "tests/support/writer_fixture.h"

using testing::Bytes;

TEST_CASE("golden checksums of files at every depth") {
    testing::TheModule();
    for (const testing::GoldenFile& golden : testing::GoldenFiles()) {
        INFO(std::string(golden.name));
        Bytes bytes;
        VekResult result = kErrGeneric;
        std::string problems;
        // A thread of its own: the dither starts fresh, whatever ran before.
        testing::RunOnFreshThread([&] {
            refhost::Environment env(testing::TheModule());
            auto file = refhost::MakeMemoryFile();
            result = refhost::ExportImage(env, golden.image(), golden.depth, file);
            bytes = file->bytes;
            problems = env.Report();
        });
        REQUIRE(result == kVekOk);
        CHECK(problems.empty());
        CHECK(bytes.size() == golden.bytes);
        CHECK(testing::Checksum(bytes) == std::string(golden.checksum));
    }
}
