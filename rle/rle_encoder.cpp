#include "rle/rle_encoder.h"

namespace bmp {

// Not built yet: the encoder lands with the writer.
VekResult RleCodec::BeginEncode() { return kErrGeneric; }
VekResult RleCodec::EncodeRow(const uint8_t*, uint32_t) { return kErrGeneric; }
VekResult RleCodec::GetEncodedSize(uint32_t* size) const {
    if (size != nullptr) *size = 0;
    return kVekOk;
}
void RleCodec::CloseEncoderOutput() {}

}  // namespace bmp
