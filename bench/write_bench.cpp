// Write throughput of the module through the reference host, in megapixels
// per second for each output depth, into a memory stream, beside
// stb_image_write's 24-bit BMP writer on the same image in the same run; and
// the dither's cost per row near row 0, near row 60,000, and for rows far
// apart. Usage: write_bench [width height [repeats]].
#include "bench/stb_bmp.h"
#include "refhost/image_export.h"
#include "refhost/instance.h"
#include "refhost/stream_host.h"
#include "writer/dither332.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The best of `repeats` runs, in seconds.
double BestSeconds(int repeats, const std::function<bool()>& run) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const Clock::time_point start = Clock::now();
        if (!run()) return -1;
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void PrintRate(const char* source, const char* depth, double pixels, double seconds, size_t bytes) {
    if (seconds < 0) {
        std::printf("%-10s %-22s   failed\n", source, depth);
        return;
    }
    std::printf("%-10s %-22s %9.1f MP/s  %8.2f ms  %10zu bytes\n", source, depth, pixels / seconds / 1e6, seconds * 1e3,
                bytes);
}

// Nanoseconds a call of DitherRGBTo332 on the given row indices, in order.
double DitherNanos(const std::vector<uint8_t>& rgb, int32_t width, const std::vector<int32_t>& rows) {
    std::vector<uint8_t> out(static_cast<size_t>(width));
    const double seconds = BestSeconds(5, [&] {
        for (int32_t row : rows) bmp::DitherRGBTo332(out.data(), rgb.data(), width, row);
        return true;
    });
    return seconds * 1e9 / static_cast<double>(rows.size());
}

std::vector<int32_t> Consecutive(int32_t first, int32_t count) {
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < count; ++i) rows.push_back(first + i);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    const int32_t width = argc > 2 ? std::atoi(argv[1]) : 2048;
    const int32_t height = argc > 2 ? std::atoi(argv[2]) : 2048;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
    if (width < 1 || height < 1 || repeats < 1) {
        std::fprintf(stderr, "usage: write_bench [width height [repeats]]\n");
        return 2;
    }
    std::string error;
    auto module = refhost::ModuleLibrary::Load(refhost::ModuleLibrary::DefaultPath(), &error);
    if (!module) {
        std::fprintf(stderr, "cannot load the module: %s\n", error.c_str());
        return 2;
    }

    const refhost::SourceImage rgb = refhost::RampImage(kPixelRGB, 8, width, height, 1);
    const refhost::SourceImage indexed = refhost::NoiseImage(kPixelIndexed, 8, width, height, 2);
    const double pixels = double(width) * height;
    std::printf("Writing a %d x %d image into a memory stream, best of %d\n\n", width, height, repeats);
    std::printf("%-10s %-22s %14s %11s %16s\n", "source", "writer", "throughput", "time", "file");

    struct Row {
        const char* source;
        const refhost::SourceImage* image;
        int32_t depth;
        const char* name;
    };
    const Row rows[] = {
        {"RGB", &rgb, kDepth8, "module 8-bit dithered"},  {"RGB", &rgb, kDepth8RLE, "module RLE8 dithered"},
        {"RGB", &rgb, kDepth16, "module 16-bit"},         {"RGB", &rgb, kDepth24, "module 24-bit"},
        {"RGB", &rgb, kDepth32Alpha, "module 32-bit"},    {"indexed", &indexed, kDepth8, "module 8-bit"},
        {"indexed", &indexed, kDepth8RLE, "module RLE8"},
    };
    for (const Row& row : rows) {
        refhost::Environment env(*module);
        refhost::Instance instance(env);
        auto writer = instance.Get<IVekWriter>(kIidVekWriter);
        refhost::PixelSourceHost& source = env.Make<refhost::PixelSourceHost>(*row.image);
        if (!writer || refhost::SetOutputDepth(env, writer.get(), row.depth) != kVekOk) return 1;
        writer->ops->SetPixelSource(writer.get(), source.get());
        size_t bytes = 0;
        const double seconds = BestSeconds(repeats, [&] {
            auto file = refhost::MakeMemoryFile();
            file->bytes.reserve(static_cast<size_t>(pixels) * 4 + 2048);
            const bool ok = refhost::WriteToMemory(env, writer.get(), file) == kVekOk;
            bytes = file->bytes.size();
            return ok;
        });
        PrintRate(row.source, row.name, pixels, seconds, bytes);
        source.Release();
    }
    std::vector<uint8_t> stbBytes;
    const double stbSeconds = BestSeconds(repeats, [&] {
        stbBytes.clear();
        stbBytes.reserve(static_cast<size_t>(pixels) * 3 + 2048);
        return bench::StbWriteBmp24(rgb.pixels.data(), width, height, &stbBytes);
    });
    PrintRate("RGB", "stb_image_write 24-bit", pixels, stbSeconds, stbBytes.size());

    std::printf("\nDither cost per row (%d pixels / seeding alone), rows in order as an image has them:\n", width);
    std::printf("%-34s %12s %14s\n", "row indices", "full row", "seeding alone");
    refhost::TestRandom random(5);
    std::vector<int32_t> farApart;
    for (int i = 0; i < 1000; ++i) farApart.push_back(60000 + static_cast<int32_t>(random.Next() % 2000000000u));
    const std::vector<uint8_t> none;
    struct DitherRow {
        const char* name;
        std::vector<int32_t> rows;
    };
    const DitherRow ditherRows[] = {
        {"0 .. 999", Consecutive(0, 1000)},
        {"60,000 .. 60,999", Consecutive(60000, 1000)},
        {"60,999 .. 60,000 (bottom-up)",
         [] {
             std::vector<int32_t> r = Consecutive(60000, 1000);
             std::reverse(r.begin(), r.end());
             return r;
         }()},
        {"far apart, 60,000 and beyond", farApart},
    };
    for (const DitherRow& row : ditherRows) {
        std::printf("%-34s %9.0f ns %11.0f ns\n", row.name, DitherNanos(rgb.pixels, width, row.rows),
                    DitherNanos(rgb.pixels, 0, row.rows));
    }
    return 0;
}
