// Decoding speed of the module against stb_image, with a memcpy of the same
// output bytes as the ceiling, in megapixels per second (median of several
// runs). The module is driven as a host drives it: the reference host, a
// stream served from memory, a receptor that copies each row into a reused
// whole-image buffer.
//
//   read_bench [width height [runs]]      (default 4001 3000 7)
#include "refhost/read_bmp.h"
#include "tests/support/bmp_builder.h"

#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using fixtures::BmpSpec;
using fixtures::Bytes;

namespace {

struct Format {
    const char* name;
    Bytes file;
    int32_t kind;    // asked of the module
    int channels;    // of the output, for stb and memcpy
    bool stbReads;
};

uint32_t Noise(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

Bytes Stored(int32_t width, int32_t height, uint32_t bits, uint32_t seed) {
    Bytes pixels(static_cast<size_t>(fixtures::StoredRowBytes(width, bits)) * static_cast<size_t>(height));
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(Noise(seed));
    return pixels;
}

std::vector<fixtures::Rgb> Palette(uint32_t entries) {
    std::vector<fixtures::Rgb> palette;
    uint32_t seed = 7;
    for (uint32_t i = 0; i < entries; ++i)
        palette.push_back({static_cast<uint8_t>(Noise(seed)), static_cast<uint8_t>(Noise(seed)),
                           static_cast<uint8_t>(Noise(seed))});
    return palette;
}

std::vector<Format> Formats(int32_t width, int32_t height) {
    std::vector<Format> formats;
    auto add = [&](const char* name, uint16_t bits, int32_t kind, int channels) {
        BmpSpec spec;
        spec.width = width;
        spec.height = height;
        spec.bitsPerPixel = bits;
        if (bits <= 8) spec.palette = Palette(1u << bits);
        spec.pixels = Stored(width, height, bits, bits);
        formats.push_back({name, fixtures::BuildBmp(spec), kind, channels, true});
    };
    add("24-bit", 24, kPixelRGB, 3);
    add("32-bit", 32, kPixelRGBA, 4);
    add("16-bit", 16, kPixelRGB, 3);
    add("8-bit", 8, kPixelRGB, 3);
    add("4-bit", 4, kPixelRGB, 3);
    add("1-bit", 1, kPixelRGB, 3);

    // RLE8 of a picture with runs: bands of flat colour broken by noise.
    std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
    uint32_t seed = 99;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            indices[static_cast<size_t>(y) * width + x] =
                (x / 37 + y / 11) % 5 == 0 ? static_cast<uint8_t>(Noise(seed)) : static_cast<uint8_t>((x / 53) ^ (y / 29));
    BmpSpec rle;
    rle.width = width;
    rle.height = height;
    rle.bitsPerPixel = 8;
    rle.compression = 1;
    rle.palette = Palette(256);
    rle.pixels = fixtures::EncodeRle8(indices.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    formats.push_back({"RLE8", fixtures::BuildBmp(rle), kPixelRGB, 3, false});
    return formats;
}

double MedianSeconds(int runs, const std::function<bool()>& body) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (!body()) return -1;
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string Rate(double megapixels, double seconds) {
    if (seconds < 0) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", megapixels / seconds);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t width = argc > 2 ? std::atoi(argv[1]) : 4001;
    int32_t height = argc > 2 ? std::atoi(argv[2]) : 3000;
    int runs = argc > 3 ? std::atoi(argv[3]) : 7;
    std::string error;
    auto module = refhost::ModuleLibrary::Load(refhost::ModuleLibrary::DefaultPath(), &error);
    if (!module) {
        std::fprintf(stderr, "cannot load the module: %s\n", error.c_str());
        return 2;
    }
    const double megapixels = double(width) * height / 1e6;
    std::printf("%d x %d (%.1f Mpixel), median of %d runs, Mpixel/s\n", width, height, megapixels, runs);
    std::printf("%-8s %10s %10s %10s %10s\n", "format", "file MB", "module", "stb_image", "memcpy");

    refhost::Image image;  // the receptor's whole-image buffer, reused across runs
    for (const Format& format : Formats(width, height)) {
        refhost::ReceptorPlan plan;
        plan.preferKind = format.kind;
        plan.maxImageBytes = uint64_t{1} << 32;
        refhost::MemoryFilePtr file = refhost::MakeMemoryFile(format.file);  // served, never copied, by each run
        double module_s = MedianSeconds(runs, [&] {
            refhost::Environment env(*module);
            auto outcome = refhost::ReadBmp(env, file, plan, &image);
            return outcome.result == kVekOk && env.Report().empty();
        });
        double stb_s = -1;
        if (format.stbReads) {
            stb_s = MedianSeconds(runs, [&] {
                int w = 0, h = 0, n = 0;
                stbi_uc* pixels = stbi_load_from_memory(format.file.data(), static_cast<int>(format.file.size()), &w,
                                                        &h, &n, format.channels);
                bool ok = pixels != nullptr && w == width && h == height;
                stbi_image_free(pixels);
                return ok;
            });
        }
        const size_t bytes = static_cast<size_t>(width) * height * format.channels;
        std::vector<uint8_t> from(bytes, 1), to(bytes);
        double copy_s = MedianSeconds(runs, [&] {
            std::memcpy(to.data(), from.data(), bytes);
            return to[bytes / 2] == 1;
        });
        std::printf("%-8s %10.1f %10s %10s %10s\n", format.name, format.file.size() / 1e6, Rate(megapixels, module_s).c_str(),
                    Rate(megapixels, stb_s).c_str(), Rate(megapixels, copy_s).c_str());
    }
    return 0;
}
