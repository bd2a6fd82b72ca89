// 8-bit indices through the module's RLE8 encoder and back through its
// decoder: the first input byte chooses the width (1 to 128; with its top
// bit set the second byte joins it, for widths up to 4,200, so that one
// encoded line can outgrow the encoder's output block), the next the
// height, the rest are the indices, row after row (repeated when the input
// runs short). The write must succeed, the file must read back to exactly
// those indices, and its pixel data must stay within what the encoder can
// need at worst: two bytes a pixel and an end of line for every row, and
// the end of the bitmap.
#include "fuzz/fuzz_checks.h"
#include "fuzz/write_read_back.h"

#include <memory>

namespace {

constexpr int32_t kMaxWidth = 4200;
constexpr int32_t kMaxHeight = 8;

std::unique_ptr<refhost::ModuleLibrary> module;

// A palette that names every index apart.
void GreyRamp(refhost::SourceImage& image) {
    for (size_t i = 0; i < image.palette.size(); ++i) {
        const auto level = static_cast<uint8_t>(i);
        image.palette[i] = {level, static_cast<uint8_t>(255 - level), level, 255};
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    module = fuzz::LoadBeside(refhost::ModuleLibrary::FileName());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const bool wide = (data[0] & 0x80) != 0;
    const int32_t width = 1 + (wide ? ((data[0] & 0x7F) << 8 | data[1]) % kMaxWidth : data[0]);
    const size_t header = wide ? 3 : 2;
    const int32_t height = 1 + data[header - 1] % kMaxHeight;
    const uint8_t* indices = data + header;
    const size_t given = size - header;

    fuzz::WriteCase write;
    write.depth = kDepth8RLE;
    write.image = refhost::BlankImage(kPixelIndexed, 8, width, height);
    GreyRamp(write.image);
    std::vector<uint8_t>& pixels = write.image.pixels;
    for (size_t i = 0; i < pixels.size() && given != 0; ++i) pixels[i] = indices[i % given];

    const fuzz::WriteOutcome outcome = fuzz::WriteAndReadBack(*module, write);
    if (outcome.result != kVekOk) fuzz::Fail("an RLE8 write fails", "result " + std::to_string(outcome.result));
    const std::vector<uint8_t>& file = outcome.file;
    const uint32_t offset = file[10] | file[11] << 8 | file[12] << 16 | static_cast<uint32_t>(file[13]) << 24;
    const uint64_t worst = uint64_t{2} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height) +
                           2 * static_cast<uint64_t>(height) + 2;
    if (offset > file.size() || file.size() - offset > worst)
        fuzz::Fail("the RLE8 data is longer than the encoder can need",
                   std::to_string(file.size() - offset) + " bytes for " + std::to_string(width) + "x" +
                       std::to_string(height));
    return 0;
}
