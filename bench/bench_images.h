// The images the benchmark reads and writes: BMP files of every measured
// kind, and the pictures a host exports, made from fixed seeds.
#pragma once

#include "refhost/source_image.h"

#include <cstdint>
#include <vector>

namespace bench {

using Bytes = std::vector<uint8_t>;

enum class Stored { k24, k32, k16x555, k16x565, k8, k4, k2, k1, kRle8, kRle4 };

// A width x height file of random pixels (RLE8 and RLE4: flat bands broken
// by noise, so that it has both runs and literal stretches; the same picture
// in both, RLE4 keeping the low four bits of each index).
Bytes MakeFile(Stored stored, int32_t width, int32_t height);

// Palette indices of that RLE8 picture, rows top first.
std::vector<uint8_t> BandedIndices(int32_t width, int32_t height);

// What the writer is given: an RGB ramp with noise, or the banded indices.
refhost::SourceImage RgbPicture(int32_t width, int32_t height);
refhost::SourceImage IndexedPicture(int32_t width, int32_t height);

}  // namespace bench
