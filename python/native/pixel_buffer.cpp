#include "pixel_buffer.h"

#include <cstdlib>

#include <sys/mman.h>

namespace pybmp {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// From here on an image is given whole huge pages: a 4096 x 4096 RGB image
// then takes 24 page faults instead of 12288.
constexpr size_t kHugeFrom = size_t{4} << 20;

}  // namespace

void FreePixels::operator()(uint8_t* pixels) const { std::free(pixels); }

PixelMemory AllocatePixels(size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes < kHugeFrom) return PixelMemory(static_cast<uint8_t*>(std::malloc(bytes)));
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (rounded < bytes) return nullptr;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (memory != nullptr) madvise(memory, rounded, MADV_HUGEPAGE);
    return PixelMemory(static_cast<uint8_t*>(memory));
}

}  // namespace pybmp
