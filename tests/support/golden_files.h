// The golden files: a fixed set of images written at all five depths, the
// dither (rows up to index 65999, and rows wide enough for its lanes) and
// the encoder (lines wider than its output block) included, with the size and
// checksum of each file; and the golden reads: every fixture file decoded,
// with a checksum of what the receptor assembled. Wide images and files make
// every vector kernel run its whole steps as well as its last pixels. The
// same tables hold on every build (Linux x86-64, x86 and ARM64, Windows x86
// and x64) and for every way a host loads the module.
#pragma once

#include "host/codec_interfaces.h"
#include "refhost/source_image.h"
#include "tests/support/bmp_builder.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace testing {

struct GoldenFile {
    const char* name;
    std::function<refhost::SourceImage()> image;
    int32_t depth;
    size_t bytes;
    const char* checksum;       // testing::Checksum of the file
    bool alphaBitFields = false;  // the export option of 32-bit bit fields with an alpha mask
};

const std::vector<GoldenFile>& GoldenFiles();

// Files wider than the small fixtures, of the kinds whose rows go through a
// vector kernel: 24- and 32-bit, 16-bit fields, palettes, RLE8 and RLE4.
std::vector<fixtures::NamedFile> WideFixtures();

// Every fixture a golden read decodes: the small fixtures and the wide ones.
std::vector<fixtures::NamedFile> ReadFixtures();

struct GoldenRead {
    const char* file;      // a name of ReadFixtures()
    int32_t preferKind;    // asked of the receptor; -1 takes the first kind offered
    int32_t kind;          // the kind delivered
    const char* checksum;  // testing::Checksum of the rows (top-down), then the palette of an indexed image
};

// At least one row for every fixture.
const std::vector<GoldenRead>& GoldenReads();

}  // namespace testing
