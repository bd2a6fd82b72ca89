// What a BMP says beyond the pixels the module delivers: its resolution as
// stored, its colour space and embedded profile, and whether its header
// names an alpha mask. Read from the file's bytes, apart from the module,
// which passes these fields over.
#pragma once

#include "tool/image.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tool {

struct BmpMetadata {
    ImageMetadata image;         // resolution, sRGB, embedded profile
    std::string colourSpace;     // in words: "sRGB", "calibrated RGB", "embedded profile", ...
    bool profileEmbedded = false;
    uint32_t profileBytes = 0;   // the size the header gives for a profile
    // The header holds an alpha mask (a 56-byte or later header, or bit
    // fields with alpha): its alpha counts even when every value is zero.
    bool explicitAlpha = false;
};

// Reads up to `count` bytes at `offset`; returns how many it read.
using ReadAt = std::function<size_t(uint64_t offset, uint8_t* out, size_t count)>;

BmpMetadata ReadBmpMetadata(const ReadAt& read);
BmpMetadata ReadBmpMetadata(const std::vector<uint8_t>& file);

}  // namespace tool
