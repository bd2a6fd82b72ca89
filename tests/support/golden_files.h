// The golden files: a fixed set of images written at all five depths, the
// dither (rows up to index 65999) and the encoder (lines wider than its
// output block) included, with the size and checksum of each file. The same
// table holds on Linux 64, Linux 32 and 32-bit Windows, and for every way a
// host loads the module.
#pragma once

#include "host/codec_interfaces.h"
#include "refhost/source_image.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace testing {

struct GoldenFile {
    const char* name;
    std::function<refhost::SourceImage()> image;
    int32_t depth;
    size_t bytes;
    const char* checksum;  // testing::Checksum of the file
};

const std::vector<GoldenFile>& GoldenFiles();

}  // namespace testing
