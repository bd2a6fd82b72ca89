// One row kernel (or the dither) of one instruction level, run over the same
// row of random pixels again and again, for counting its instructions: under
// an emulator's instruction log, or valgrind's callgrind, the difference
// between two row counts divided by the extra pixels is the kernel's
// instructions per pixel, the program's start and end cancelled out.
// Instruction counts are not speeds, least of all under an emulator.
//
//   kernel_rows KERNEL LEVEL WIDTH ROWS
//   KERNEL: swap24 to32 shuffle32 expand8 pack555 fill24 unpack16 dither
//   LEVEL:  plain ssse3 avx2 avx512 neon
#include "pixels/cpu_level.h"
#include "pixels/row_kernels.h"
#include "writer/dither/dither332.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

bool ParseLevel(const std::string& name, bmp::CpuLevel* level) {
    const std::pair<const char*, bmp::CpuLevel> names[] = {{"plain", bmp::CpuLevel::kPlain},
                                                           {"ssse3", bmp::CpuLevel::kSsse3},
                                                           {"avx2", bmp::CpuLevel::kAvx2},
                                                           {"avx512", bmp::CpuLevel::kAvx512},
                                                           {"neon", bmp::CpuLevel::kNeon}};
    for (const auto& [text, value] : names) {
        if (name == text) {
            *level = value;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    bmp::CpuLevel level = bmp::CpuLevel::kPlain;
    if (argc != 5 || !ParseLevel(argv[2], &level)) {
        std::fprintf(stderr, "usage: kernel_rows KERNEL plain|ssse3|avx2|avx512|neon WIDTH ROWS\n");
        return 2;
    }
    if (!bmp::CpuSupports(level)) {
        std::fprintf(stderr, "this processor does not run %s\n", argv[2]);
        return 2;
    }
    const std::string kernel = argv[1];
    const uint32_t width = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const uint32_t rows = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));

    std::vector<uint8_t> src(4 * size_t{width} + 64), dst(4 * size_t{width} + 64);
    uint32_t state = 2463534242u;
    for (uint8_t& b : src) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state);
    }
    uint32_t colourWords[256];
    for (uint32_t i = 0; i < 256; ++i) colourWords[i] = (i * 0x010203u) ^ 0x00A5C3E1u;
    bmp::PaletteTable colours;
    colours.Set(colourWords);
    const uint32_t masks565[] = {0xF800, 0x07E0, 0x001F};
    const bmp::ByteShuffle bgraToRgba{{2, 1, 0, 3}, 4};

    const bmp::RowKernels& k = bmp::KernelsFor(level);
    bmp::DitherGenerator generator;
    std::function<void(uint32_t)> run;
    if (kernel == "swap24") run = [&](uint32_t) { k.swapRedBlue24(dst.data(), src.data(), width); };
    else if (kernel == "to32") run = [&](uint32_t) { k.swapRedBlueTo32(dst.data(), src.data(), width); };
    else if (kernel == "shuffle32") run = [&](uint32_t) { k.shuffle32(dst.data(), src.data(), width, bgraToRgba); };
    else if (kernel == "expand8") run = [&](uint32_t) { k.expand8(dst.data(), src.data(), width, colours); };
    else if (kernel == "pack555") run = [&](uint32_t) { k.packRgb555(dst.data(), src.data(), width); };
    else if (kernel == "fill24") run = [&](uint32_t row) { k.fill24(dst.data(), colours.colours[row & 255], width); };
    else if (kernel == "unpack16") run = [&](uint32_t) { k.unpack16(dst.data(), src.data(), width, masks565, 3); };
    else if (kernel == "dither") {
        run = [&](uint32_t row) {
            bmp::DitherRowAt(level, generator, dst.data(), src.data(), static_cast<int32_t>(width),
                             static_cast<int32_t>(row));
        };
    } else {
        std::fprintf(stderr, "no kernel %s\n", kernel.c_str());
        return 2;
    }
    uint32_t sum = 0;
    for (uint32_t row = 0; row < rows; ++row) {
        run(row);
        sum = sum * 31u + dst[row % (width + 1)];
    }
    std::printf("%08x\n", sum);
    return 0;
}
