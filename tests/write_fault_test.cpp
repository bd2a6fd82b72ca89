// Host failures at every call of a small write, at every depth, to memory
// and to a file: each gives the right result code, and every host object
// obtained is released exactly once, every stream opened is closed.
#include "tests/support/writer_fixture.h"

#include <array>
#include <cstdio>
#include <functional>

using refhost::FaultPlan;
using refhost::HostOp;
using testing::Bytes;

namespace {

const VekResult kHostCode = VEK_RESULT(0x80047776u);

enum class Target { kStream, kFile };

const HostOp kSweptOps[] = {
    HostOp::Allocate, HostOp::CreateHostObject, HostOp::GetFilePath, HostOp::CreateFileStream, HostOp::Open,
    HostOp::Write,    HostOp::GetPosition,      HostOp::SetPosition};

struct Run {
    VekResult result = kErrGeneric;
    std::array<uint64_t, static_cast<size_t>(HostOp::Count)> calls{};
    std::string problems;
};

// One write in a session of its own; `arm` sets the faults just before the
// writer is called, so that only the writer's own host calls are counted.
Run WriteOnce(const refhost::SourceImage& image, int32_t depth, Target target,
              const std::function<void(FaultPlan&)>& arm) {
    Run run;
    refhost::Environment env(testing::TheModule());
    const std::string path = testing::ScratchPath("fault-sweep.bmp");
    {
        refhost::Instance instance(env);
        auto writer = instance.Get<IVekWriter>(kIidVekWriter);
        REQUIRE(writer);
        REQUIRE(refhost::SetOutputDepth(env, writer.get(), depth) == kVekOk);
        refhost::PixelSourceHost& source = env.Make<refhost::PixelSourceHost>(image);
        writer->ops->SetPixelSource(writer.get(), source.get());
        if (target == Target::kStream) {
            refhost::StreamHost& stream = env.NewMemoryStream(refhost::MakeMemoryFile());
            REQUIRE(stream.Open(kStreamWrite, kStreamOpenFlag) == kVekOk);
            stream.AddRef();
            env.faults().Clear();
            arm(env.faults());
            run.result = writer->ops->WriteToStream(writer.get(), stream.get());
            for (size_t op = 0; op < run.calls.size(); ++op)
                run.calls[op] = env.faults().Calls(static_cast<HostOp>(op));
            env.faults().Clear();
            stream.Close();
            stream.Release();
        } else {
            const FileReference file = env.PathReference(path);
            env.faults().Clear();
            arm(env.faults());
            run.result = writer->ops->WriteToFile(writer.get(), &file);
            for (size_t op = 0; op < run.calls.size(); ++op)
                run.calls[op] = env.faults().Calls(static_cast<HostOp>(op));
            env.faults().Clear();
        }
        source.Release();
    }
    run.problems = env.Report();
    std::remove(path.c_str());
    return run;
}

}  // namespace

TEST_CASE("a host failure at any call of a write: the right code, and nothing leaked") {
    struct Case {
        const char* name;
        refhost::SourceImage image;
        int32_t depth;
    };
    const Case cases[] = {
        {"8-bit from RGB", refhost::RampImage(kPixelRGB, 8, 5, 3, 1), kDepth8},
        {"8-bit from 4-bit indices", refhost::NoiseImage(kPixelIndexed, 4, 5, 3, 1), kDepth8},
        {"RLE8 from RGB", refhost::RampImage(kPixelRGB, 8, 5, 3, 1), kDepth8RLE},
        {"RLE8 from 8-bit indices", refhost::NoiseImage(kPixelIndexed, 8, 5, 3, 1), kDepth8RLE},
        {"16-bit", refhost::NoiseImage(kPixelRGB, 8, 5, 3, 1), kDepth16},
        {"24-bit", refhost::NoiseImage(kPixelRGB, 8, 5, 3, 1), kDepth24},
        {"32-bit from RGBA", refhost::NoiseImage(kPixelRGBA, 8, 5, 3, 1), kDepth32Alpha},
    };
    for (const Case& c : cases) {
        for (Target target : {Target::kStream, Target::kFile}) {
            INFO(std::string(c.name));
            INFO((target == Target::kStream ? std::string("WriteToStream") : std::string("WriteToFile")));
            const Run clean = WriteOnce(c.image, c.depth, target, [](FaultPlan&) {});
            REQUIRE(clean.result == kVekOk);
            CHECK(clean.problems.empty());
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
                    if (op == HostOp::Write) {
                        const Run shortened =
                            WriteOnce(c.image, c.depth, target, [&](FaultPlan& plan) { plan.ShortAt(op, n, 1); });
                        CHECK(shortened.result == kErrGeneric);
                        CHECK_MESSAGE(shortened.problems.empty(), shortened.problems);
                    }
                    ++runs;
                }
            }
            // The sweep reached the calls that matter: the receptor, the headers, each row.
            CHECK(clean.calls[static_cast<size_t>(HostOp::Allocate)] >= 1);
            CHECK(clean.calls[static_cast<size_t>(HostOp::Write)] >= (c.depth == kDepth8RLE ? 3u + 3u + 2u : 2u + 3u));
            CHECK(runs > 5);
        }
    }
}
