/*
 * Runs one writer inside one host session for a test: opens the instance, makes pixel sources,
 * sets options, writes to memory and tears it all down. Sources are made in the session and kept
 * in a list that the destructor works through once writer and instance are gone. The Write
 * overloads meet in the one that reports its result, which sets the depth, attaches the source and
 * then writes.
 */
#include "tests/support/writer_fixture.h"

#include <cstdio>
#include <ios>

namespace testing {

std::string ScratchPath(const std::string& name) {
    return refhost::ModuleLibrary::ProgramFolder() + refhost::platform::PathSeparator() + "scratch-" + name;
}

// A path that cannot be opened gives empty bytes, the same answer as an empty file.
Bytes ReadFile(const std::string& path) {
    Bytes bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    REQUIRE(file != nullptr);
    // An empty vector may give a null data(), so fwrite is skipped; opening with "wb" has already
    // cut the file to nothing.
    if (!bytes.empty()) REQUIRE(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::fclose(file);
}

WriterFixture::WriterFixture() : instance(std::make_unique<refhost::Instance>(env)) {
    REQUIRE(instance->initResult() == kVekOk);
    writer = instance->Get<IVekWriter>(kIidVekWriter);
    REQUIRE(writer);
}

WriterFixture::~WriterFixture() {
    // The writer goes before its instance and both before the sources; the balance check comes
    // last and counts whatever is still held.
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
    // A refused depth ends here with no bytes, before the source is attached.
    if (*result != kVekOk) return {};
    writer->ops->SetPixelSource(writer.get(), source.get());
    *result = refhost::WriteToMemory(env, writer.get(), file, startAt);
    return file->bytes;
}

VekResult WriterFixture::SetOptions(int32_t depth, bool alphaBitFields) {
    refhost::PropertyListHost& list = env.Make<refhost::PropertyListHost>();
    const refhost::DepthProperties properties = refhost::PropertiesOf(depth);
    list.SetInt(kPropKeyBitsPerPixel, properties.bits);
    list.SetInt(kPropKeyCompression, properties.compression);
    const uint8_t alpha = alphaBitFields ? 1 : 0;
    VekResult result = list.Set(kPropBool, &alpha, 1, kPropKeyAlphaBitFields);
    // If Set failed, the options are not handed over, but the list is still released below.
    if (result == kVekOk) result = writer->ops->SetExportOptions(writer.get(), list.get());
    list.Release();
    return result;
}

Bytes WriterFixture::WriteAlphaBitFields(const refhost::SourceImage& image) {
    REQUIRE(SetOptions(kDepth32Alpha, true) == kVekOk);
    writer->ops->SetPixelSource(writer.get(), Source(image).get());
    auto file = refhost::MakeMemoryFile();
    REQUIRE(refhost::WriteToMemory(env, writer.get(), file) == kVekOk);
    return file->bytes;
}

Bytes WriterFixture::Write(refhost::PixelSourceHost& source, int32_t depth) {
    VekResult result = kErrGeneric;
    Bytes bytes = Write(source, depth, &result);
    REQUIRE_MESSAGE(result == kVekOk,
                    "write at depth " << depth << ": have result " << std::hex << result << ", want 0");
    return bytes;
}

}  // namespace testing
