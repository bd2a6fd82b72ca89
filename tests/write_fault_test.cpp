// Host failures at every call of a small write, at every depth, to memory
// and to a file, with and without a file already at the target path: each
// gives the right result code, every host object obtained is released
// exactly once, every stream opened is closed, and a failed WriteToFile
// leaves the target path as it was, with no other file beside it.
#include "tests/support/writer_fixture.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>

using refhost::FaultPlan;
using refhost::HostOp;
using testing::Bytes;

namespace {

namespace fs = std::filesystem;

const VekResult kHostCode = VEK_RESULT(0x80047776u);

enum class Target { kStream, kNewFile, kExistingFile };

const char* TargetName(Target target) {
    switch (target) {
        case Target::kStream: return "WriteToStream";
        case Target::kNewFile: return "WriteToFile, no file at the path";
        default: return "WriteToFile over an existing file";
    }
}

const HostOp kSweptOps[] = {HostOp::Allocate, HostOp::CreateHostObject, HostOp::GetFilePath, HostOp::CreateFileStream,
                            HostOp::Open,     HostOp::Write,            HostOp::GetPosition, HostOp::SetPosition,
                            HostOp::Flush,    HostOp::Close};

// What a user had at the target path: not a BMP, longer than any written here.
const Bytes kUsersFile(3000, 0x5A);

struct Run {
    VekResult result = kErrGeneric;
    std::array<uint64_t, static_cast<size_t>(HostOp::Count)> calls{};
    std::string problems;
    Bytes written;                   // the stream's bytes, or the file at the target path
    std::vector<std::string> files;  // every file in the target's folder afterwards
};

// The folder of one sweep's target, empty.
fs::path FreshFolder() {
    const fs::path folder = fs::u8path(testing::ScratchPath("write-faults"));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().u8string());
    return names;
}

// One write in a session of its own; `arm` sets the faults just before the
// writer is called, so that only the writer's own host calls are counted.
// The target's name is bytes, as the host hands it over; the folder listing
// only counts and names files.
Run WriteOnce(const refhost::SourceImage& image, int32_t depth, Target target,
              const std::function<void(FaultPlan&)>& arm,
              const std::function<void(refhost::PixelSourceHost&)>& shape = nullptr,
              const std::string& name = "picture.bmp") {
    Run run;
    refhost::Environment env(testing::TheModule());
    const fs::path folder = FreshFolder();
    const std::string path = folder.u8string() + refhost::platform::PathSeparator() + name;
    if (target == Target::kExistingFile) testing::WriteFile(path, kUsersFile);
    {
        refhost::Instance instance(env);
        auto writer = instance.Get<IVekWriter>(kIidVekWriter);
        REQUIRE(writer);
        REQUIRE(refhost::SetOutputDepth(env, writer.get(), depth) == kVekOk);
        refhost::PixelSourceHost& source = env.Make<refhost::PixelSourceHost>(image);
        if (shape) shape(source);
        writer->ops->SetPixelSource(writer.get(), source.get());
        auto file = refhost::MakeMemoryFile();
        auto record = [&] {
            for (size_t op = 0; op < run.calls.size(); ++op) run.calls[op] = env.faults().Calls(static_cast<HostOp>(op));
            env.faults().Clear();
        };
        if (target == Target::kStream) {
            refhost::StreamHost& stream = env.NewMemoryStream(file);
            REQUIRE(stream.Open(kStreamWrite, kStreamOpenFlag) == kVekOk);
            stream.AddRef();
            env.faults().Clear();
            arm(env.faults());
            run.result = writer->ops->WriteToStream(writer.get(), stream.get());
            record();
            stream.Close();
            stream.Release();
            run.written = file->bytes;
        } else {
            const FileReference reference = env.PathReference(path);
            env.faults().Clear();
            arm(env.faults());
            run.result = writer->ops->WriteToFile(writer.get(), &reference);
            record();
            run.written = testing::ReadFile(path);
            run.files = FilesIn(folder);
        }
        source.Release();
    }
    run.problems = env.Report();
    fs::remove_all(folder);
    return run;
}

// After a failed WriteToFile the folder holds what it held before, and the
// user's file is byte for byte what it was.
void CheckTargetKept(const Run& run, Target target) {
    if (target == Target::kStream) return;
    if (target == Target::kNewFile) {
        CHECK(run.files.empty());
        return;
    }
    CHECK(run.files == std::vector<std::string>{"picture.bmp"});
    CHECK(run.written == kUsersFile);
}

struct Case {
    const char* name;
    refhost::SourceImage image;
    int32_t depth;
};

const Case kCases[] = {
    {"8-bit from RGB", refhost::RampImage(kPixelRGB, 8, 5, 3, 1), kDepth8},
    {"8-bit from 4-bit indices", refhost::NoiseImage(kPixelIndexed, 4, 5, 3, 1), kDepth8},
    {"RLE8 from RGB", refhost::RampImage(kPixelRGB, 8, 5, 3, 1), kDepth8RLE},
    // Rows held and dithered in batches, the last one part full.
    {"8-bit from RGB, rows in batches", refhost::RampImage(kPixelRGB, 8, 600, 13, 1), kDepth8},
    {"RLE8 from RGB, rows in batches", refhost::RampImage(kPixelRGB, 8, 600, 13, 1), kDepth8RLE},
    {"RLE8 from 8-bit indices", refhost::NoiseImage(kPixelIndexed, 8, 5, 3, 1), kDepth8RLE},
    {"16-bit", refhost::NoiseImage(kPixelRGB, 8, 5, 3, 1), kDepth16},
    {"24-bit", refhost::NoiseImage(kPixelRGB, 8, 5, 3, 1), kDepth24},
    {"32-bit from RGBA", refhost::NoiseImage(kPixelRGBA, 8, 5, 3, 1), kDepth32Alpha},
};

}  // namespace

TEST_CASE("a host failure at any call of a write: the right code, nothing leaked, the user's file kept") {
    for (const Case& c : kCases) {
        for (Target target : {Target::kStream, Target::kNewFile, Target::kExistingFile}) {
            INFO(std::string(c.name));
            INFO(std::string(TargetName(target)));
            const Run clean = WriteOnce(c.image, c.depth, target, [](FaultPlan&) {});
            REQUIRE(clean.result == kVekOk);
            CHECK(clean.problems.empty());
            if (target != Target::kStream) {
                // The new file in place of the old, and nothing beside it.
                CHECK(clean.files == std::vector<std::string>{"picture.bmp"});
                CHECK(clean.written == WriteOnce(c.image, c.depth, Target::kStream, [](FaultPlan&) {}).written);
            }
            uint64_t runs = 0;
            for (HostOp op : kSweptOps) {
                const uint64_t calls = clean.calls[static_cast<size_t>(op)];
                for (uint64_t n = 1; n <= calls; ++n) {
                    INFO((std::string(refhost::HostOpName(op)) + " call " + std::to_string(n)));
                    const Run failed =
                        WriteOnce(c.image, c.depth, target, [&](FaultPlan& plan) { plan.FailAt(op, n, kHostCode); });
                    // A failed allocation is reported as out of memory; every other host code unchanged.
                    CHECK(failed.result == (op == HostOp::Allocate ? kErrOutOfMemory : kHostCode));
                    CHECK_MESSAGE(failed.problems.empty(), failed.problems);
                    CheckTargetKept(failed, target);
                    if (op == HostOp::Write) {
                        const Run shortened =
                            WriteOnce(c.image, c.depth, target, [&](FaultPlan& plan) { plan.ShortAt(op, n, 1); });
                        CHECK(shortened.result == kErrGeneric);
                        CHECK_MESSAGE(shortened.problems.empty(), shortened.problems);
                        CheckTargetKept(shortened, target);
                    }
                    ++runs;
                }
            }
            // The sweep reached the calls that matter: the receptor, the headers, each row,
            // and for a file the flush and close of its stream.
            CHECK(clean.calls[static_cast<size_t>(HostOp::Allocate)] >= 1);
            CHECK(clean.calls[static_cast<size_t>(HostOp::Write)] >= (c.depth == kDepth8RLE ? 3u + 3u + 2u : 2u + 3u));
            if (target != Target::kStream) {
                CHECK(clean.calls[static_cast<size_t>(HostOp::Flush)] == 1);
                CHECK(clean.calls[static_cast<size_t>(HostOp::Close)] == 1);
            }
            CHECK(runs > 5);
        }
    }
}

TEST_CASE("a refused image leaves the user's file as it was") {
    struct Refusal {
        const char* name;
        int32_t depth;
        std::function<void(refhost::PixelSourceHost&)> shape;
    };
    const Refusal refusals[] = {
        {"RLE8 from a source that gives its rows top-down only", kDepth8RLE,
         [](refhost::PixelSourceHost& source) { source.offeredOrders = {kRowsTopDown}; }},
        {"an image 0 rows high", kDepth24,
         [](refhost::PixelSourceHost& source) { source.editInfo = [](PixelImageInfo& info) { info.height = 0; }; }},
        {"a source that stops after two rows, claiming success", kDepth24,
         [](refhost::PixelSourceHost& source) { source.StopBefore(4, kVekOk); }},
        {"a source that fails before EndImage, rows delivered top-down", kDepth32Alpha,
         [](refhost::PixelSourceHost& source) {
             source.offeredOrders = {kRowsTopDown};
             source.StopBefore(5, kHostCode);
         }},
    };
    for (const Refusal& r : refusals) {
        for (Target target : {Target::kNewFile, Target::kExistingFile}) {
            INFO(std::string(r.name));
            INFO(std::string(TargetName(target)));
            const Run run = WriteOnce(refhost::NoiseImage(kPixelRGB, 8, 5, 3, 1), r.depth, target,
                                      [](FaultPlan&) {}, r.shape);
            CHECK(run.result != kVekOk);
            CHECK_MESSAGE(run.problems.empty(), run.problems);
            CheckTargetKept(run, target);
        }
    }
}

TEST_CASE("a stream the write leaves unfinished never holds a file that looks complete") {
    // Top-down rows are stored from the end of the file backwards, so the
    // file has its full length from the first row on; without its signature
    // no reader takes it for a BMP.
    for (int32_t depth : {kDepth8, kDepth16, kDepth24, kDepth32Alpha}) {
        CAPTURE(depth);
        const Run run = WriteOnce(refhost::NoiseImage(kPixelRGB, 8, 5, 3, 1), depth, Target::kStream, [](FaultPlan&) {},
                                  [](refhost::PixelSourceHost& source) {
                                      source.offeredOrders = {kRowsTopDown};
                                      source.StopBefore(3, kHostCode);
                                  });
        CHECK(run.result == kHostCode);
        REQUIRE(run.written.size() >= 2);
        CHECK_FALSE((run.written[0] == 'B' && run.written[1] == 'M'));
    }
}

TEST_CASE("a target whose name is not ASCII is replaced, or kept, the same way") {
    // UTF-8 bytes; on Windows the module and the host's streams both read
    // them in the process's code page, and so name the same file.
    const std::string name = "Bild-\xC3\xA4\xE2\x82\xAC.bmp";
    const refhost::SourceImage image = refhost::NoiseImage(kPixelRGB, 8, 5, 3, 1);
    const Run replaced = WriteOnce(image, kDepth24, Target::kExistingFile, [](FaultPlan&) {}, nullptr, name);
    CHECK(replaced.result == kVekOk);
    CHECK(replaced.files.size() == 1);
    CHECK(replaced.written == WriteOnce(image, kDepth24, Target::kStream, [](FaultPlan&) {}).written);
    const Run failed = WriteOnce(image, kDepth24, Target::kExistingFile,
                                 [](FaultPlan& plan) { plan.FailAt(HostOp::Write, 3, kHostCode); }, nullptr, name);
    CHECK(failed.result == kHostCode);
    CHECK(failed.files.size() == 1);
    CHECK(failed.written == kUsersFile);
}
