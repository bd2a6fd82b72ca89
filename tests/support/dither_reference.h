// The dither one pixel at a time, in one run after another: the reference
// that the module's DitherRow must match byte for byte.
#pragma once

#include "writer/dither/dither332.h"

namespace testing {

void DitherRowPlain(bmp::DitherGenerator& generator, uint8_t* dst, const uint8_t* src, int32_t count,
                    int32_t rowIndex);

}  // namespace testing
