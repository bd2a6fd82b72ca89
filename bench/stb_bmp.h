// stb_image_write's 24-bit BMP writer, the yardstick of the write benchmark.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// Appends the BMP of a width x height RGB image (rows top first) to *out.
bool StbWriteBmp24(const uint8_t* rgb, int width, int height, std::vector<uint8_t>* out);

}  // namespace bench
