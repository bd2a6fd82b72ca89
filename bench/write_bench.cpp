// Each depth is written, in turns, by
//   module  the module (a host source handing rows straight from its image,
//           through one host session kept for all runs) into a memory
//           stream whose capacity stays from run to run;
//   lean    the same into a stream that keeps nothing: the module's own work;
//   rows    the memory stream's own copies alone: one stored row, kept in
//           cache, appended for every row of the file;
//   stb     stb_image_write into a growing vector.
#include "bench/write_bench.h"

#include "bench/bench_images.h"
#include "bench/lean_source.h"
#include "bench/stb_bmp.h"
#include "bench/timing.h"
#include "refhost/image_export.h"
#include "refhost/instance.h"
#include "refhost/stream_host.h"

#include <cstdio>
#include <memory>

namespace bench {
namespace {

struct WritePath {
    const char* name;
    int32_t kind;   // the picture given
    int32_t depth;  // the output depth
    double goal;    // module / stb_image_write
};

const WritePath kPaths[] = {
    {"RGB -> 24-bit", kPixelRGB, kDepth24, 3},
    {"RGB -> 32-bit", kPixelRGB, kDepth32Alpha, 3},
    {"RGB -> 16-bit", kPixelRGB, kDepth16, 2},
    {"RGB -> 8-bit dither", kPixelRGB, kDepth8, 1},
    {"indexed -> RLE8", kPixelIndexed, kDepth8RLE, 2},
};

// A stream that takes every write and keeps nothing.
class DiscardBackend : public refhost::StreamBackend {
public:
    bool Open(bool) override { return true; }
    bool Close() override { return true; }
    uint32_t ReadAt(int64_t, void*, uint32_t) override { return 0; }
    uint32_t WriteAt(int64_t, const void*, uint32_t count) override { return count; }
};

VekResult WriteDiscarded(refhost::Environment& env, IVekWriter* writer) {
    return refhost::WriteToHostStream(env.Make<refhost::StreamHost>(std::make_unique<DiscardBackend>()), writer);
}

// One host with its instance, writer and pixel source for all runs (made in
// this order, released in reverse), and stb's picture and output.
struct Setup {
    const WritePath* path = nullptr;
    int32_t width = 0, height = 0;
    refhost::SourceImage picture, peerPicture;
    refhost::MemoryFilePtr output = refhost::MakeMemoryFile();
    std::vector<uint8_t> peerOutput;
    std::vector<uint8_t> storedRow, copies;  // the rows' copy: one stored row, and the file it fills
    std::unique_ptr<refhost::Environment> env;
    std::unique_ptr<refhost::Instance> instance;
    vek::HostRef<IVekWriter> writer;
    LeanPixelSource* source = nullptr;  // the host's reference, dropped last

    ~Setup() {
        writer = vek::HostRef<IVekWriter>();
        instance.reset();
        if (source != nullptr) source->Release();
    }
};

std::unique_ptr<Setup> MakeSetup(const refhost::ModuleLibrary& module, const WritePath& path, int32_t width,
                                 int32_t height) {
    auto s = std::make_unique<Setup>();
    s->path = &path;
    s->width = width;
    s->height = height;
    s->picture = path.kind == kPixelIndexed ? IndexedPicture(width, height) : RgbPicture(width, height);
    s->peerPicture = RgbPicture(width, height);
    s->env = std::make_unique<refhost::Environment>(module);
    s->instance = std::make_unique<refhost::Instance>(*s->env);
    s->writer = s->instance->Get<IVekWriter>(kIidVekWriter);
    if (!s->writer || refhost::SetOutputDepth(*s->env, s->writer.get(), path.depth) != kVekOk) return nullptr;
    s->source = &s->env->Make<LeanPixelSource>(s->picture);
    s->writer->ops->SetPixelSource(s->writer.get(), s->source->get());
    // The stored row's size at the depth (RLE8: about the encoded line).
    const int32_t bits = path.depth == kDepth32Alpha ? 32 : path.depth == kDepth24 ? 24 : path.depth == kDepth16 ? 16 : 8;
    s->storedRow.assign((static_cast<size_t>(width) * static_cast<size_t>(bits) / 8 + 3) / 4 * 4, 3);
    s->copies.reserve(s->storedRow.size() * static_cast<size_t>(height));
    return s;
}

bool CopyRows(Setup& s) {
    s.copies.clear();
    for (int32_t y = 0; y < s.height; ++y) s.copies.insert(s.copies.end(), s.storedRow.begin(), s.storedRow.end());
    return !s.copies.empty() || s.storedRow.empty();
}

std::vector<Contender> ContendersOf(Setup& s) {
    return {
        {"module",
         [&s] {
             s.output->bytes.clear();  // the capacity, and its pages, stay from the last run
             return refhost::WriteToMemory(*s.env, s.writer.get(), s.output) == kVekOk;
         }},
        {"lean", [&s] { return WriteDiscarded(*s.env, s.writer.get()) == kVekOk; }},
        {"rows", [&s] { return CopyRows(s); }},
        {"stb",
         [&s] {
             s.peerOutput.clear();
             return StbWriteBmp24(s.peerPicture.pixels.data(), s.width, s.height, &s.peerOutput);
         }},
    };
}

}  // namespace

int RunWriteTable(const refhost::ModuleLibrary& module, int32_t width, int32_t height, int runs,
                  const std::string& only) {
    bool any = false;
    for (const WritePath& path : kPaths) any = any || std::string(path.name).find(only) != std::string::npos;
    if (!any) return 0;
    const double megapixels = double(width) * height / 1e6;
    const int repeats = RepeatsFor(double(width) * height);
    std::printf("write %d x %d, Mpixel/s (peer: stb_image_write's 24-bit BMP)\n\n", width, height);
    std::printf("%-22s %8s %8s %8s %8s %8s %8s  %s\n", "path", "module", "lean", "rows", "l+r", "stb-w", "ratio", "goal");
    std::vector<std::string> missed;
    for (const WritePath& path : kPaths) {
        if (std::string(path.name).find(only) == std::string::npos) continue;
        std::unique_ptr<Setup> setup = MakeSetup(module, path, width, height);
        std::vector<double> seconds =
            setup ? MedianSeconds(ContendersOf(*setup), runs, repeats) : std::vector<double>{-1};
        bool failed = false;
        for (double t : seconds) failed = failed || t < 0;
        if (failed) {
            std::printf("%-22s failed\n", path.name);
            missed.push_back(std::string("MISSED  ") + path.name + ": failed");
            continue;
        }
        const double written = seconds[0], lean = seconds[1], rows = seconds[2], stb = seconds[3];
        const double ratio = stb / written;
        const bool met = ratio >= path.goal;
        // lean and rows one after the other: the most a host that copies every row gets.
        std::printf("%-22s %8.0f %8.0f %8.0f %8.0f %8.0f %8.2f  >= %-4g %s\n", path.name, megapixels / written,
                    megapixels / lean, megapixels / rows, megapixels / (lean + rows), megapixels / stb, ratio,
                    path.goal, met ? "met" : "MISSED");
        if (!met) {
            char text[320];
            std::snprintf(text, sizeof text,
                          "MISSED  %s: %.0f Mpixel/s needed; the module's own work %.0f and the stream's copies %.0f "
                          "make %.0f one after the other",
                          path.name, path.goal * megapixels / stb, megapixels / lean, megapixels / rows,
                          megapixels / (lean + rows));
            missed.push_back(text);
        }
    }
    std::printf("\nlean: into a stream that keeps nothing; rows: the memory stream's own copies alone; l+r: both one\n"
                "after the other, the most a host that copies every row gets beside the module.\n");
    for (const std::string& line : missed) std::printf("%s\n", line.c_str());
    std::printf("\n");
    return static_cast<int>(missed.size());
}

int RunDitherWidths(const refhost::ModuleLibrary& module, int runs) {
    // The same number of pixels in rows of both widths.
    const int32_t kNarrow = 640, kWide = 2560, kPixels = 640 * 1536;
    const WritePath& dither = kPaths[3];
    std::unique_ptr<Setup> narrow = MakeSetup(module, dither, kNarrow, kPixels / kNarrow);
    std::unique_ptr<Setup> wide = MakeSetup(module, dither, kWide, kPixels / kWide);
    if (!narrow || !wide) {
        std::printf("dither widths: cannot be set up\n");
        return 1;
    }
    // The module's own work: a stream that keeps nothing.
    const std::vector<Contender> contenders = {ContendersOf(*narrow)[1], ContendersOf(*wide)[1]};
    const std::vector<double> seconds = MedianSeconds(contenders, runs, RepeatsFor(kPixels));
    if (seconds[0] < 0 || seconds[1] < 0) {
        std::printf("dither widths: failed\n");
        return 1;
    }
    const double ratio = seconds[1] / seconds[0];
    const bool met = ratio >= 1.0;
    std::printf("Dither, %.2f Mpixel in rows 640 wide: %.0f Mpixel/s; 2560 wide: %.0f Mpixel/s; narrow/wide %.2f\n"
                "(goal >= 1.0, narrow rows cost no more a pixel): %s\n\n",
                kPixels / 1e6, kPixels / 1e6 / seconds[0], kPixels / 1e6 / seconds[1], ratio,
                met ? "met" : "MISSED");
    return met ? 0 : 1;
}

std::vector<std::string> WritePathNames() {
    std::vector<std::string> names;
    for (const WritePath& path : kPaths) names.push_back(std::string("write ") + path.name);
    return names;
}

std::vector<std::string> WriteContenderNames() { return {"module", "lean", "stb"}; }

bool RunWriteOnce(const refhost::ModuleLibrary& module, const std::string& pathName, const std::string& contender,
                  int32_t width, int32_t height, int times) {
    for (const WritePath& path : kPaths) {
        if (pathName != std::string("write ") + path.name) continue;
        std::unique_ptr<Setup> setup = MakeSetup(module, path, width, height);
        if (!setup) return false;
        for (const Contender& c : ContendersOf(*setup))
            if (c.name == contender) {
                bool ok = true;
                for (int i = 0; i < times && ok; ++i) ok = bench_measured_run(&c.run);
                return ok;
            }
    }
    return false;
}

}  // namespace bench
