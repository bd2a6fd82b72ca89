// PNG through the stb single-header codecs, for builds without libpng
// (the Windows builds). Palettes are expanded to RGB when read.
#include "tool/image_files.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstring>

namespace tool {

// The header is checked with stbi_info first, so a file that is no PNG gets its own message, and a
// damaged one gets the decoder's reason from stbi_load. `out` is written only once the pixels are
// decoded.
bool ReadPng(const std::string& path, Image* out, std::string* error) {
    int width = 0, height = 0, channels = 0;
    if (stbi_info(path.c_str(), &width, &height, &channels) == 0) {
        *error = "not a PNG file";
        return false;
    }
    // Grey (1 channel) becomes RGB and grey with alpha (2) becomes RGBA, so the result is never a
    // single channel.
    const int wanted = (channels == 2 || channels == 4) ? 4 : 3;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, wanted);
    if (pixels == nullptr) {
        *error = stbi_failure_reason();
        return false;
    }
    out->width = width;
    out->height = height;
    out->channels = wanted;
    out->palette.clear();
    out->pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * wanted);
    stbi_image_free(pixels);
    return true;
}

bool WritePng(const std::string& path, const Image& source, std::string* error) {
    // Declared outside the choice because `image` may refer to it until the write is done; an
    // image without a palette is used in place, uncopied.
    Image expanded;
    const Image& image = source.indexed() ? (expanded = ExpandPalette(source)) : source;
    if (stbi_write_png(path.c_str(), image.width, image.height, image.channels, image.pixels.data(),
                       static_cast<int>(image.rowBytes())) == 0) {
        *error = "cannot write the PNG file";
        return false;
    }
    return true;
}

}  // namespace tool
