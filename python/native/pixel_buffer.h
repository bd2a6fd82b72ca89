// The memory of one decoded image, made while the module reads (without the
// interpreter) and later handed to NumPy, which frees it: the rows are
// written straight into the array's own memory, with no copy afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pybmp {

struct FreePixels {
    void operator()(uint8_t* pixels) const;
};
using PixelMemory = std::unique_ptr<uint8_t, FreePixels>;

// `bytes` of uninitialised memory (at least one byte), or null when there is
// none to be had. Large images are put on huge pages where the system allows.
PixelMemory AllocatePixels(size_t bytes);

}  // namespace pybmp
