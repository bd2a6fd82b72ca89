// Reading and writing the image files the tool converts BMPs to and from,
// chosen by extension: .png, .ppm (binary P6) and .pam (P7, RGB or RGBA).
#pragma once

#include "tool/image.h"

#include <string>

namespace tool {

enum class ImageFormat { Png, Ppm, Pam, Bmp, Unknown };

ImageFormat FormatOfPath(const std::string& path);
const char* ExtensionOf(ImageFormat format);

// False with a reason in plain words when the file cannot be read.
bool ReadImageFile(const std::string& path, Image* image, std::string* error);
// Writes `image` to `path` in the format of `format`; an indexed image is
// written as a palette PNG, or expanded to RGB for PPM and PAM.
bool WriteImageFile(const std::string& path, ImageFormat format, const Image& image, std::string* error);

// The PNG codec of the platform's build.
bool ReadPng(const std::string& path, Image* image, std::string* error);
bool WritePng(const std::string& path, const Image& image, std::string* error);

// An indexed image as RGB.
Image ExpandPalette(const Image& image);

}  // namespace tool
