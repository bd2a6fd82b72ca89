// The codec's speed beside its peers, in one run: every decode path through
// the module (the reference host, a stream served from memory, a receptor
// copying each row into a whole-image buffer kept between runs) beside
// stb_image decoding the same file, or beside a memcpy of the same output
// bytes where stb_image cannot read it; every encode path (a host source
// handing rows straight from its image) into a memory stream beside
// stb_image_write's 24-bit BMP writer. Figures are megapixels
// per second, medians of several runs, module and peer taking turns.
//
// After the table: the peak-memory check (decoding a 24-bit image into a
// receptor that keeps nothing must grow the process by less than 1 MiB), and
// instructions per pixel counted by callgrind on 1024 x 1024 images, each
// case run once in a child process under valgrind.
//
//   codec_bench [--size W H] [--runs N] [--no-callgrind]
//   codec_bench --single CASE W H      (one run of one case; for callgrind)
#include "bench/bench_images.h"
#include "bench/lean_receptor.h"
#include "bench/lean_source.h"
#include "bench/peak_memory.h"
#include "bench/stb_bmp.h"
#include "refhost/image_export.h"
#include "refhost/instance.h"

#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using bench::Stored;

struct Case {
    const char* name;
    bool write;
    Stored stored;     // read cases: the file; write cases: unused
    int32_t kind;      // read: asked of the receptor; write: the picture given
    int32_t depth;     // write cases: the output depth
    int channels;      // of the decoded output: stb's request, memcpy's bytes
    bool stbReads;     // else the peer is memcpy of the output bytes
    double goal;       // module / peer
    const char* goalText;
};

const Case kCases[] = {
    {"read 24-bit -> RGB", false, Stored::k24, kPixelRGB, 0, 3, true, 6, ">= 6"},
    {"read 24-bit -> RGBA", false, Stored::k24, kPixelRGBA, 0, 4, true, 7.5, ">= 7.5"},
    {"read 32-bit -> RGBA", false, Stored::k32, kPixelRGBA, 0, 4, true, 7.5, ">= 7.5"},
    {"read 8-bit -> RGB", false, Stored::k8, kPixelRGB, 0, 3, true, 13, ">= 13"},
    {"read 4-bit -> RGB", false, Stored::k4, kPixelRGB, 0, 3, true, 5, ">= 5"},
    {"read 1-bit -> RGB", false, Stored::k1, kPixelRGB, 0, 3, true, 5, ">= 5"},
    {"read 16-bit 555 -> RGB", false, Stored::k16x555, kPixelRGB, 0, 3, true, 3, ">= 3"},
    {"read 16-bit 565 -> RGB", false, Stored::k16x565, kPixelRGB, 0, 3, true, 3, ">= 3"},
    {"read RLE8 -> RGB", false, Stored::kRle8, kPixelRGB, 0, 3, false, 0.5, ">= 0.5 of memcpy"},
    {"write RGB -> 24-bit", true, Stored::k24, kPixelRGB, kDepth24, 3, false, 3, ">= 3"},
    {"write RGB -> 32-bit", true, Stored::k24, kPixelRGB, kDepth32Alpha, 3, false, 3, ">= 3"},
    {"write RGB -> 16-bit", true, Stored::k24, kPixelRGB, kDepth16, 3, false, 2, ">= 2"},
    {"write RGB -> 8-bit dither", true, Stored::k24, kPixelRGB, kDepth8, 3, false, 1, ">= 1"},
    {"write indexed -> RLE8", true, Stored::k24, kPixelIndexed, kDepth8RLE, 3, false, 2, ">= 2"},
};

// Everything one case needs, made before any timing.
struct Prepared {
    const Case* c;
    int32_t width, height;
    refhost::MemoryFilePtr file;            // read: the BMP served by the stream
    std::vector<uint8_t> image;             // read: the receptor's whole image
    std::vector<uint8_t> from, to;          // memcpy peer
    refhost::SourceImage picture;           // write: what the host exports
    refhost::SourceImage peerPicture;       // write: the RGB picture stb writes
    refhost::MemoryFilePtr output;          // write: the memory stream's bytes, kept
    std::vector<uint8_t> peerOutput;
    // write: one host with its instance, writer and pixel source for all runs
    // (declared in the order they are made; released in reverse)
    std::unique_ptr<refhost::Environment> env;
    std::unique_ptr<refhost::Instance> instance;
    vek::HostRef<IVekWriter> writer;
    bench::LeanPixelSource* source = nullptr;  // the host's reference, dropped last

    ~Prepared() {
        writer = vek::HostRef<IVekWriter>();
        instance.reset();
        if (source != nullptr) source->Release();
    }
};

std::unique_ptr<Prepared> Prepare(const refhost::ModuleLibrary& module, const Case& c, int32_t width, int32_t height) {
    auto made = std::make_unique<Prepared>();
    Prepared& p = *made;
    p.c = &c;
    p.width = width;
    p.height = height;
    p.output = refhost::MakeMemoryFile();
    if (!c.write) {
        p.file = refhost::MakeMemoryFile(bench::MakeFile(c.stored, width, height));
        // The receptor's image at its size, as a host that read before holds it.
        p.image.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(c.channels));
        if (!c.stbReads) {
            const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(c.channels);
            p.from.assign(bytes, 1);
            p.to.assign(bytes, 0);
        }
    } else {
        p.picture = c.kind == kPixelIndexed ? bench::IndexedPicture(width, height) : bench::RgbPicture(width, height);
        p.peerPicture = bench::RgbPicture(width, height);
        p.env = std::make_unique<refhost::Environment>(module);
        p.instance = std::make_unique<refhost::Instance>(*p.env);
        p.writer = p.instance->Get<IVekWriter>(kIidVekWriter);
        if (!p.writer || refhost::SetOutputDepth(*p.env, p.writer.get(), c.depth) != kVekOk) return nullptr;
        p.source = &p.env->Make<bench::LeanPixelSource>(p.picture);
        p.writer->ops->SetPixelSource(p.writer.get(), p.source->get());
    }
    return made;
}

bool ModuleRead(const refhost::ModuleLibrary& module, Prepared& p) {
    refhost::Environment env(module);
    bench::LeanReceptor& receptor = env.Make<bench::LeanReceptor>(p.c->kind, true, &p.image);
    const uint32_t source = env.AddMemorySource(p.file);
    VekResult result = kErrGeneric;
    {
        refhost::Instance instance(env);
        auto reader = instance.Get<IVekReader>(kIidVekReader, &result);
        if (reader && reader->ops->SetReadSource(reader.get(), source) == kVekOk)
            result = reader->ops->ReadImage(reader.get(), receptor.get(), &kIidVekReceptorPixels);
    }
    return result == kVekOk && receptor.ended();
}

bool PeerRead(Prepared& p) {
    if (!p.c->stbReads) {
        std::memcpy(p.to.data(), p.from.data(), p.to.size());
        return p.to[p.to.size() / 2] == 1;
    }
    const std::vector<uint8_t>& bytes = p.file->bytes;
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, p.c->channels);
    const bool ok = pixels != nullptr && w == p.width && h == p.height;
    stbi_image_free(pixels);
    return ok;
}

bool ModuleWrite(Prepared& p) {
    p.output->bytes.clear();  // the capacity, and its pages, stay from the last run
    return refhost::WriteToMemory(*p.env, p.writer.get(), p.output) == kVekOk;
}

bool PeerWrite(Prepared& p) {
    p.peerOutput.clear();
    return bench::StbWriteBmp24(p.peerPicture.pixels.data(), p.width, p.height, &p.peerOutput);
}

}  // namespace

// The measured call, by a name that callgrind's --toggle-collect can find.
extern "C" __attribute__((noinline)) bool bench_measured_run(const std::function<bool()>* run) { return (*run)(); }

namespace {

using Clock = std::chrono::steady_clock;

// Seconds of one run, or -1 when it failed.
double TimeOnce(const std::function<bool()>& run) {
    const Clock::time_point start = Clock::now();
    if (!bench_measured_run(&run)) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

std::function<bool()> ModuleRun(const refhost::ModuleLibrary& module, Prepared& p) {
    return [&module, &p] { return p.c->write ? ModuleWrite(p) : ModuleRead(module, p); };
}
std::function<bool()> PeerRun(Prepared& p) {
    return [&p] { return p.c->write ? PeerWrite(p) : PeerRead(p); };
}

int RunTable(const refhost::ModuleLibrary& module, int32_t width, int32_t height, int runs) {
    const double megapixels = double(width) * height / 1e6;
    std::printf("%d x %d (%.1f Mpixel), median of %d runs, Mpixel/s\n\n", width, height, megapixels, runs);
    std::printf("%-26s %9s %9s %9s %8s  %-18s %s\n", "path", "module", "peer", "", "ratio", "goal", "");
    int missed = 0;
    for (const Case& c : kCases) {
        std::unique_ptr<Prepared> prepared = Prepare(module, c, width, height);
        if (!prepared) {
            std::printf("%-26s failed\n", c.name);
            ++missed;
            continue;
        }
        Prepared& p = *prepared;
        auto moduleRun = ModuleRun(module, p);
        auto peerRun = PeerRun(p);
        std::vector<double> moduleTimes, peerTimes;
        bool failed = false;
        for (int i = 0; i < runs && !failed; ++i) {
            const double m = TimeOnce(moduleRun), q = TimeOnce(peerRun);
            failed = m < 0 || q < 0;
            moduleTimes.push_back(m);
            peerTimes.push_back(q);
        }
        if (failed) {
            std::printf("%-26s failed\n", c.name);
            ++missed;
            continue;
        }
        const double moduleSeconds = Median(moduleTimes);
        const double peerSeconds = Median(peerTimes);
        const double ratio = peerSeconds / moduleSeconds;
        const bool met = ratio >= c.goal;
        missed += met ? 0 : 1;
        std::printf("%-26s %9.0f %9.0f %-9s %8.2f  %-18s %s\n", c.name, megapixels / moduleSeconds,
                    megapixels / peerSeconds, c.stbReads ? "stb" : c.write ? "stb-w 24" : "memcpy", ratio, c.goalText,
                    met ? "met" : "MISSED");
    }
    return missed;
}

bool RunSingle(const refhost::ModuleLibrary& module, const std::string& name, int32_t width, int32_t height) {
    for (const Case& c : kCases) {
        const std::string moduleName = std::string(c.name) + " module";
        const std::string peerName = std::string(c.name) + " peer";
        if (name != moduleName && name != peerName) continue;
        std::unique_ptr<Prepared> p = Prepare(module, c, width, height);
        if (!p) return false;
        auto run = name == moduleName ? ModuleRun(module, *p) : PeerRun(*p);
        return bench_measured_run(&run);
    }
    return false;
}

// Instructions of one run of each case under callgrind, per pixel.
void RunCallgrind(int32_t width, int32_t height) {
    std::printf("\nInstructions per pixel (callgrind, %d x %d, one run)\n\n", width, height);
    std::printf("%-26s %10s %10s\n", "path", "module", "peer");
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    char exe[4096] = {};
    ssize_t n = readlink(self.c_str(), exe, sizeof exe - 1);
    if (n <= 0) return;
    auto count = [&](const std::string& name) -> double {
        const std::string out = "/tmp/codec_bench.callgrind." + std::to_string(getpid());
        const std::string command = "valgrind --tool=callgrind --callgrind-out-file=" + out +
                                    " --toggle-collect=bench_measured_run '" + exe + "' --single '" + name + "' " +
                                    std::to_string(width) + " " + std::to_string(height) + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return -1;
        double total = -1;
        if (FILE* f = std::fopen(out.c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, f))
                if (std::strncmp(line, "summary:", 8) == 0) total = std::atof(line + 8);
            std::fclose(f);
        }
        std::remove(out.c_str());
        return total < 0 ? -1 : total / (double(width) * height);
    };
    for (const Case& c : kCases) {
        const double m = count(std::string(c.name) + " module");
        const double q = count(std::string(c.name) + " peer");
        std::printf("%-26s %10.2f %10.2f\n", c.name, m, q);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int32_t width = 4096, height = 4096;
    int runs = 7;
    bool callgrind = true;
    std::string single;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size" && i + 2 < argc) {
            width = std::atoi(argv[i + 1]);
            height = std::atoi(argv[i + 2]);
            i += 2;
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--no-callgrind") {
            callgrind = false;
        } else if (arg == "--single" && i + 3 < argc) {
            single = argv[i + 1];
            width = std::atoi(argv[i + 2]);
            height = std::atoi(argv[i + 3]);
            i += 3;
        } else {
            std::fprintf(stderr, "usage: codec_bench [--size W H] [--runs N] [--no-callgrind] | --single CASE W H\n");
            return 2;
        }
    }
    if (width < 1 || height < 1 || runs < 1) return 2;
    std::string error;
    auto module = refhost::ModuleLibrary::Load(refhost::ModuleLibrary::DefaultPath(), &error);
    if (!module) {
        std::fprintf(stderr, "cannot load the module: %s\n", error.c_str());
        return 2;
    }
    if (!single.empty()) return RunSingle(*module, single, width, height) ? 0 : 1;

    int missed = RunTable(*module, width, height, runs);
    const bench::PeakGrowth peak = bench::PeakGrowthOfRead(*module, 4096, 4096);
    if (peak.measured) {
        const bool met = peak.bytes < (1 << 20);
        std::printf("\nPeak memory: decoding a 4096 x 4096 24-bit file into a receptor that keeps no image grew the\n"
                    "process by %.0f KiB (goal < 1024 KiB): %s\n",
                    double(peak.bytes) / 1024, met ? "met" : "MISSED");
        missed += met ? 0 : 1;
    } else {
        std::printf("\nPeak memory: not measured here (%s)\n", peak.why.c_str());
    }
    if (callgrind) RunCallgrind(1024, 1024);
    return missed == 0 ? 0 : 1;
}
