// The PNG writer's compression choice, measured: every BMP of a folder read
// through the module as RGB, then written with libpng under each setting
// (zlib level and strategy, row filters), best of three runs, with the total
// time and bytes of each. The tool's writer takes run length or level 6 by
// a sample of each image's rows; this table is what that rests on.
//
//   png_settings FOLDER     (e.g. the BMPs bench/decode_side_by_side.py --keep writes)
#include "refhost/module_library.h"
#include "refhost/read_bmp.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

// One row of the table. Encode skips the libpng call for a negative field, which leaves the
// library's own default in force.
struct Setting {
    const char* name;
    int level;     // -1: libpng's default (6)
    int strategy;  // -1: libpng's default (filtered)
    int filters;   // -1: libpng's default (every filter, chosen row by row)
};

// The first row changes nothing and serves as the reference. The others vary level, strategy or
// filters; the run-length and Huffman-only rows show what is gained by giving up zlib's full match
// search.
const Setting kSettings[] = {
    {"libpng default: 6, filtered, adaptive", -1, -1, -1},
    {"6, default strategy, adaptive", 6, Z_DEFAULT_STRATEGY, PNG_ALL_FILTERS},
    {"1, filtered, adaptive", 1, Z_FILTERED, PNG_ALL_FILTERS},
    {"2, filtered, adaptive", 2, Z_FILTERED, PNG_ALL_FILTERS},
    {"3, filtered, adaptive", 3, Z_FILTERED, PNG_ALL_FILTERS},
    {"4, filtered, adaptive", 4, Z_FILTERED, PNG_ALL_FILTERS},
    {"5, filtered, adaptive", 5, Z_FILTERED, PNG_ALL_FILTERS},
    {"9, filtered, adaptive", 9, Z_FILTERED, PNG_ALL_FILTERS},
    {"run length, adaptive", 6, Z_RLE, PNG_ALL_FILTERS},
    {"run length, up", 6, Z_RLE, PNG_FILTER_UP},
    {"run length, sub", 6, Z_RLE, PNG_FILTER_SUB},
    {"run length, paeth", 6, Z_RLE, PNG_FILTER_PAETH},
    {"Huffman only, paeth", 6, Z_HUFFMAN_ONLY, PNG_FILTER_PAETH},
    {"1, filtered, up", 1, Z_FILTERED, PNG_FILTER_UP},
    {"1, filtered, paeth", 1, Z_FILTERED, PNG_FILTER_PAETH},
    {"6, filtered, paeth", 6, Z_FILTERED, PNG_FILTER_PAETH},
    {"6, filtered, up", 6, Z_FILTERED, PNG_FILTER_UP},
};

// Stands in for a file: libpng hands over each piece of output, and only its length is added to
// the counter behind the io pointer. Disk speed therefore stays out of the timings.
void Count(png_structp png, png_bytep, png_size_t count) { *static_cast<size_t*>(png_get_io_ptr(png)) += count; }

// Compresses one image and returns the size of the PNG, or 0 when libpng reports an error. Each
// call builds and destroys its own write struct, so no setting leaks into the next encode.
size_t Encode(const refhost::Image& image, const Setting& setting) {
    size_t bytes = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handlers given, libpng reports a failure by jumping back here, where setjmp
    // then returns nonzero. The structs are freed on this path as well as at the end.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, &bytes, &Count, nullptr);
    // Level, strategy and filters have to be set before the first row is written, because libpng
    // prepares its compressor and filter buffers from them then.
    if (setting.level >= 0) png_set_compression_level(png, setting.level);
    if (setting.strategy >= 0) png_set_compression_strategy(png, setting.strategy);
    if (setting.filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, setting.filters);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // The header above promises 8-bit RGB, so libpng reads width * 3 bytes from each row pointer.
    for (int32_t y = 0; y < image.height; ++y) png_write_row(png, image.row(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_settings FOLDER\n");
        return 2;
    }
    std::string error;
    auto module = refhost::ModuleLibrary::Load(refhost::ModuleLibrary::DefaultPath(), &error);
    if (!module) {
        std::fprintf(stderr, "cannot load the module: %s\n", error.c_str());
        return 2;
    }
    std::vector<std::string> names;
    if (DIR* folder = opendir(argv[1])) {
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            // The length test comes first so that the subtraction cannot wrap around; it also
            // passes over a file named just ".bmp". The match is case-sensitive.
            if (name.size() > 4 && name.substr(name.size() - 4) == ".bmp") names.push_back(name);
        }
        closedir(folder);
    }
    // readdir gives no set order; sorting makes the images load and encode in the same order on
    // each run.
    std::sort(names.begin(), names.end());
    std::vector<refhost::Image> images;
    refhost::ReceptorPlan asRgb;
    // Encode labels its input as RGB, so that is the kind to ask of the module.
    asRgb.preferKind = kPixelRGB;
    for (const std::string& name : names) {
        refhost::Environment env(*module);
        refhost::ReadOutcome read = refhost::ReadBmpFile(env, std::string(argv[1]) + "/" + name, asRgb);
        // Files the module cannot read are left out, and the count printed below covers only the
        // images kept. Decoding finishes here, before the clock starts.
        if (read.result == kVekOk) images.push_back(std::move(read.image));
    }
    std::printf("%zu images; best of three runs\n\n%-40s %9s %12s\n", images.size(), "level, strategy, filters",
                "seconds", "bytes");
    for (const Setting& setting : kSettings) {
        double best = 1e9;
        size_t total = 0;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            // Starting again from zero makes the printed total the bytes of one run, not of three.
            total = 0;
            for (const refhost::Image& image : images) total += Encode(image, setting);
            // The shortest run is kept, since other work on the machine can only lengthen a run.
            // The starting value of 1e9 seconds gives way to the first measurement.
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::printf("%-40s %9.3f %12zu\n", setting.name, best, total);
    }
    return 0;
}
