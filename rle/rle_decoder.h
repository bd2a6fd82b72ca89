// State of an RLE8 or RLE4 decode.
#pragma once

#include "rle/rle_codec.h"

namespace bmp {

struct RleDecodeState {};

}  // namespace bmp
