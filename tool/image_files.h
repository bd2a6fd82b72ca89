// The image files the tool converts BMPs to and from: PNG, PPM/PGM (binary
// P6/P5) and PAM (P7), decoded from bytes in memory, and encoded into memory
// or row by row (tool/image_writer.h).
#pragma once

#include "tool/image.h"

#include <string>
#include <vector>

namespace tool {

enum class ImageFormat { Png, Ppm, Pam, Bmp, Unknown };

// By the name's extension (".png", ".ppm", ".pgm", ".pam", ".bmp", ".dib").
ImageFormat FormatOfPath(const std::string& path);
// By the file's first bytes.
ImageFormat FormatOfBytes(const std::vector<uint8_t>& bytes);
const char* ExtensionOf(ImageFormat format);

// A PNG, PPM, PGM or PAM file, told by its first bytes; false with a reason
// in plain words when it cannot be read.
bool DecodeImageBytes(const std::vector<uint8_t>& bytes, Image* image, std::string* error);
// `image` as a file of `format` (PNG, PPM or PAM): an indexed image becomes
// a palette PNG, or RGB for PPM and PAM.
bool EncodeImageBytes(ImageFormat format, const Image& image, std::vector<uint8_t>* bytes, std::string* error);

// The PNG reader of the platform's build (its writer: MakePngWriter).
bool DecodePng(const std::vector<uint8_t>& bytes, Image* image, std::string* error);

// An indexed image as RGB (or RGBA when its palette has transparent entries
// and `keepAlpha` is set).
Image ExpandPalette(const Image& image, bool keepAlpha = false);

// Limits that keep a hostile header from asking for an absurd allocation.
constexpr int32_t kMaxImageSide = 1 << 20;
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 30;
// False with a reason when a header's size is beyond the limits.
bool CheckImageSize(uint64_t width, uint64_t height, std::string* error);

}  // namespace tool
