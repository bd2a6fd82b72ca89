#include "rle/rle_decoder.h"

namespace bmp {

// Not built yet: the decoders land with the reader.
VekResult RleCodec::DecodeRle8(IVekReceptorPixels*, int32_t, int32_t, const PixelFormatInfo*, int32_t) {
    return kErrGeneric;
}
VekResult RleCodec::DecodeRle4(IVekReceptorPixels*, int32_t, int32_t, const PixelFormatInfo*, int32_t) {
    return kErrGeneric;
}

}  // namespace bmp
