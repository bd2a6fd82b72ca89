// A small set of images the project makes itself for the demonstration run:
// smooth gradients, fine detail, a palette image, transparency and an odd size.
#pragma once

#include "tool/image.h"

#include <string>
#include <vector>

namespace tool {

struct SampleImage {
    std::string name;
    Image image;
};

std::vector<SampleImage> MakeSampleImages();

}  // namespace tool
