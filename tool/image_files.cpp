#include "tool/image_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tool {
namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File OpenFile(const std::string& path, const char* mode) { return File(std::fopen(path.c_str(), mode), &std::fclose); }

// Limits that keep a hostile header from asking for an absurd allocation.
constexpr int32_t kMaxSide = 1 << 20;
constexpr uint64_t kMaxPixels = uint64_t{1} << 31;

bool ReadToken(std::FILE* file, std::string* token) {
    token->clear();
    int c = std::fgetc(file);
    for (;;) {
        while (c != EOF && std::isspace(c)) c = std::fgetc(file);
        if (c != '#') break;
        while (c != EOF && c != '\n') c = std::fgetc(file);
    }
    while (c != EOF && !std::isspace(c)) {
        token->push_back(static_cast<char>(c));
        c = std::fgetc(file);
    }
    return !token->empty();
}

bool ParseSide(const std::string& text, int32_t* value) {
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || parsed < 1 || parsed > kMaxSide) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

bool ReadPixels(std::FILE* file, Image* image, std::string* error) {
    if (static_cast<uint64_t>(image->width) * static_cast<uint64_t>(image->height) > kMaxPixels) {
        *error = "the image is too large";
        return false;
    }
    image->pixels.resize(image->rowBytes() * static_cast<size_t>(image->height));
    if (std::fread(image->pixels.data(), 1, image->pixels.size(), file) != image->pixels.size()) {
        *error = "the file ends before its last pixel";
        return false;
    }
    return true;
}

bool ReadPnm(const std::string& path, Image* image, std::string* error) {
    File file = OpenFile(path, "rb");
    if (!file) {
        *error = "cannot open the file";
        return false;
    }
    std::string magic, token;
    ReadToken(file.get(), &magic);
    if (magic == "P6") {
        std::string width, height, maxval;
        if (!ReadToken(file.get(), &width) || !ReadToken(file.get(), &height) || !ReadToken(file.get(), &maxval) ||
            !ParseSide(width, &image->width) || !ParseSide(height, &image->height) || maxval != "255") {
            *error = "not a binary PPM with 8-bit samples";
            return false;
        }
        image->channels = 3;
        return ReadPixels(file.get(), image, error);
    }
    if (magic == "P7") {
        int32_t depth = 0;
        std::string maxval;
        while (ReadToken(file.get(), &token) && token != "ENDHDR") {
            std::string value;
            if (!ReadToken(file.get(), &value)) break;
            if (token == "WIDTH") ParseSide(value, &image->width);
            if (token == "HEIGHT") ParseSide(value, &image->height);
            if (token == "DEPTH") ParseSide(value, &depth);
            if (token == "MAXVAL") maxval = value;
        }
        if (token != "ENDHDR" || image->width < 1 || image->height < 1 || (depth != 3 && depth != 4) ||
            maxval != "255") {
            *error = "not a PAM of RGB or RGBA with 8-bit samples";
            return false;
        }
        image->channels = depth;
        return ReadPixels(file.get(), image, error);
    }
    *error = "not a PPM or PAM file";
    return false;
}

bool WritePnm(const std::string& path, ImageFormat format, const Image& source, std::string* error) {
    Image expanded;
    const Image& image = source.indexed() ? (expanded = ExpandPalette(source)) : source;
    File file = OpenFile(path, "wb");
    if (!file) {
        *error = "cannot create the file";
        return false;
    }
    bool ok;
    if (format == ImageFormat::Ppm) {
        std::fprintf(file.get(), "P6\n%d %d\n255\n", image.width, image.height);
        if (image.channels == 3) {
            ok = std::fwrite(image.pixels.data(), 1, image.pixels.size(), file.get()) == image.pixels.size();
        } else {
            ok = true;
            for (size_t i = 0; ok && i < image.pixels.size(); i += 4)
                ok = std::fwrite(&image.pixels[i], 1, 3, file.get()) == 3;
        }
    } else {
        std::fprintf(file.get(), "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n", image.width,
                     image.height, image.channels, image.channels == 4 ? "RGB_ALPHA" : "RGB");
        ok = std::fwrite(image.pixels.data(), 1, image.pixels.size(), file.get()) == image.pixels.size();
    }
    if (std::fclose(file.release()) != 0) ok = false;
    if (!ok) *error = "cannot write the file";
    return ok;
}

std::string LowerExtension(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

ImageFormat FormatOfPath(const std::string& path) {
    std::string extension = LowerExtension(path);
    if (extension == "png") return ImageFormat::Png;
    if (extension == "ppm") return ImageFormat::Ppm;
    if (extension == "pam") return ImageFormat::Pam;
    if (extension == "bmp" || extension == "dib") return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

const char* ExtensionOf(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return ".png";
        case ImageFormat::Ppm: return ".ppm";
        case ImageFormat::Pam: return ".pam";
        case ImageFormat::Bmp: return ".bmp";
        default: return "";
    }
}

bool ReadImageFile(const std::string& path, Image* image, std::string* error) {
    switch (FormatOfPath(path)) {
        case ImageFormat::Png: return ReadPng(path, image, error);
        case ImageFormat::Ppm:
        case ImageFormat::Pam: return ReadPnm(path, image, error);
        default: *error = "not a .png, .ppm or .pam file"; return false;
    }
}

bool WriteImageFile(const std::string& path, ImageFormat format, const Image& image, std::string* error) {
    switch (format) {
        case ImageFormat::Png: return WritePng(path, image, error);
        case ImageFormat::Ppm:
        case ImageFormat::Pam: return WritePnm(path, format, image, error);
        default: *error = "the output must be .png, .ppm or .pam"; return false;
    }
}

Image ExpandPalette(const Image& image) {
    Image rgb;
    rgb.width = image.width;
    rgb.height = image.height;
    rgb.channels = 3;
    rgb.pixels.resize(rgb.rowBytes() * static_cast<size_t>(rgb.height));
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        uint8_t index = image.pixels[i];
        const auto& entry = index < image.palette.size() ? image.palette[index] : std::array<uint8_t, 3>{0, 0, 0};
        std::memcpy(&rgb.pixels[i * 3], entry.data(), 3);
    }
    return rgb;
}

}  // namespace tool
