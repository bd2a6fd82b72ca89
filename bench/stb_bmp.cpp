/*
 * Encodes an RGB picture as BMP in memory: stb_image_write passes its output on in pieces, each
 * added at the end of the caller's vector, which is not cleared first.
 */
#include "bench/stb_bmp.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace bench {
namespace {

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool StbWriteBmp24(const uint8_t* rgb, int width, int height, std::vector<uint8_t>* out) {
    return stbi_write_bmp_to_func(&Append, out, width, height, 3, rgb) != 0;
}

}  // namespace bench
