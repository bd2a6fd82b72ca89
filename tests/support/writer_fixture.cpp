#include "tests/support/writer_fixture.h"

#include <ios>

namespace testing {

WriterFixture::WriterFixture() : instance(std::make_unique<refhost::Instance>(env)) {
    REQUIRE(instance->initResult() == kVekOk);
    writer = instance->Get<IVekWriter>(kIidVekWriter);
    REQUIRE(writer);
}

WriterFixture::~WriterFixture() {
    writer.reset();
    instance.reset();
    for (refhost::PixelSourceHost* source : sources_) source->Release();
    CheckBalanced(env);
}

refhost::PixelSourceHost& WriterFixture::Source(refhost::SourceImage image) {
    refhost::PixelSourceHost& source = env.Make<refhost::PixelSourceHost>(std::move(image));
    sources_.push_back(&source);
    return source;
}

Bytes WriterFixture::Write(refhost::PixelSourceHost& source, int32_t depth, VekResult* result, int32_t startAt) {
    auto file = refhost::MakeMemoryFile();
    *result = SetDepth(depth);
    if (*result != kVekOk) return {};
    writer->ops->SetPixelSource(writer.get(), source.get());
    *result = refhost::WriteToMemory(env, writer.get(), file, startAt);
    return file->bytes;
}

Bytes WriterFixture::Write(refhost::PixelSourceHost& source, int32_t depth) {
    VekResult result = kErrGeneric;
    Bytes bytes = Write(source, depth, &result);
    REQUIRE_MESSAGE(result == kVekOk, "write at depth " << depth << ": have result " << std::hex << result << ", want 0");
    return bytes;
}

}  // namespace testing
