/*
 * Holds one stream reference from construction to destruction.
 */
#include "rle/rle_codec.h"

#include "rle/rle_decoder.h"
#include "rle/rle_encoder.h"

#include <cstring>

namespace bmp {

RleCodec::RleCodec(HostStream* stream, const uint8_t* infoHeader) : stream_(stream) {
    std::memcpy(header_, infoHeader, sizeof header_);
    stream_->ops->AddRef(stream_);
}

RleCodec::~RleCodec() {
    // Leftover encoded bytes still need the stream, so its release comes last.
    CloseEncoderOutput();
    decode_.reset();
    encode_.reset();
    stream_->ops->Release(stream_);
}

}  // namespace bmp
