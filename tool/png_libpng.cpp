// PNG through libpng's simplified interface. Palette images without
// transparency stay indexed, so that 8-bit output can keep their palette.
#include "tool/image_files.h"

#include <png.h>

#include <cstring>

namespace tool {
namespace {

struct PngImage {
    png_image image;
    PngImage() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
};

}  // namespace

bool ReadPng(const std::string& path, Image* out, std::string* error) {
    PngImage png;
    if (png_image_begin_read_from_file(&png.image, path.c_str()) == 0) {
        *error = png.image.message[0] != '\0' ? png.image.message : "not a PNG file";
        return false;
    }
    const png_uint_32 sourceFormat = png.image.format;
    const bool palette = (sourceFormat & PNG_FORMAT_FLAG_COLORMAP) != 0 && (sourceFormat & PNG_FORMAT_FLAG_ALPHA) == 0;
    const bool alpha = (sourceFormat & PNG_FORMAT_FLAG_ALPHA) != 0;
    out->width = static_cast<int32_t>(png.image.width);
    out->height = static_cast<int32_t>(png.image.height);
    if (png.image.width > (1u << 20) || png.image.height > (1u << 20)) {
        *error = "the image is too large";
        return false;
    }
    std::vector<uint8_t> colormap;
    if (palette) {
        png.image.format = PNG_FORMAT_RGB_COLORMAP;
        out->channels = 1;
        colormap.resize(PNG_IMAGE_COLORMAP_SIZE(png.image));
    } else {
        png.image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        out->channels = alpha ? 4 : 3;
    }
    out->pixels.resize(PNG_IMAGE_SIZE(png.image));
    if (png_image_finish_read(&png.image, nullptr, out->pixels.data(), 0, palette ? colormap.data() : nullptr) == 0) {
        *error = png.image.message;
        return false;
    }
    out->palette.clear();
    for (size_t i = 0; i + 2 < colormap.size(); i += 3) out->palette.push_back({colormap[i], colormap[i + 1], colormap[i + 2]});
    return true;
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
    PngImage png;
    png.image.width = static_cast<png_uint_32>(image.width);
    png.image.height = static_cast<png_uint_32>(image.height);
    std::vector<uint8_t> colormap;
    if (image.indexed()) {
        png.image.format = PNG_FORMAT_RGB_COLORMAP;
        png.image.colormap_entries = static_cast<png_uint_32>(image.palette.size());
        for (const auto& entry : image.palette) colormap.insert(colormap.end(), entry.begin(), entry.end());
    } else {
        png.image.format = image.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    }
    if (png_image_write_to_file(&png.image, path.c_str(), 0, image.pixels.data(), 0,
                                image.indexed() ? colormap.data() : nullptr) == 0) {
        *error = png.image.message;
        return false;
    }
    return true;
}

}  // namespace tool
