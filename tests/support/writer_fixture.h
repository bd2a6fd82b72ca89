// A host session with one codec instance and its writer, for the tests of
// the write path. When the fixture ends, the writer and the instance go and
// the session's ledger must balance.
#pragma once

#include "refhost/image_export.h"
#include "refhost/property_list_host.h"
#include "refhost/stream_host.h"
#include "tests/support/bmp_bytes.h"
#include "tests/support/module_fixture.h"

#include <memory>
#include <string>

namespace testing {

// A file beside the test program, for tests that write real files.
std::string ScratchPath(const std::string& name);
Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);

class WriterFixture {
public:
    WriterFixture();
    ~WriterFixture();
    WriterFixture(const WriterFixture&) = delete;
    WriterFixture& operator=(const WriterFixture&) = delete;

    refhost::Environment env{TheModule()};
    std::unique_ptr<refhost::Instance> instance;
    vek::HostRef<IVekWriter> writer;

    VekResult SetDepth(int32_t depth) { return refhost::SetOutputDepth(env, writer.get(), depth); }
    // The depth's two properties and "PixelFormat_AlphaBitFields" set to `alphaBitFields`.
    VekResult SetOptions(int32_t depth, bool alphaBitFields);
    // Writes `image` at 32 bits with alpha bit fields into a new memory file, asserting success.
    Bytes WriteAlphaBitFields(const refhost::SourceImage& image);

    // A pixel source of this session; released when the fixture ends.
    refhost::PixelSourceHost& Source(refhost::SourceImage image);
    // Sets the depth, hands `source` to the writer and writes into a new
    // memory file starting at `startAt`; *result gets the write's result.
    Bytes Write(refhost::PixelSourceHost& source, int32_t depth, VekResult* result, int32_t startAt = 0);
    // The same, asserting success.
    Bytes Write(refhost::PixelSourceHost& source, int32_t depth);
    Bytes Write(const refhost::SourceImage& image, int32_t depth) { return Write(Source(image), depth); }

private:
    std::vector<refhost::PixelSourceHost*> sources_;
};

}  // namespace testing
