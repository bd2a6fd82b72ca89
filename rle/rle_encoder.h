// State of the resumable RLE8 encoder.
#pragma once

#include "rle/rle_codec.h"

namespace bmp {

struct RleEncodeState {};

}  // namespace bmp
