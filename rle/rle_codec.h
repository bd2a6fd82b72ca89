// One RleCodec serves one RLE read or one RLE write: the decoders turn an
// RLE8 or RLE4 stream into receptor rows, the resumable encoder turns 8-bit
// rows into an RLE8 stream. The codec holds its own reference on the stream
// for its whole life.
#pragma once

#include "format/bmp_format.h"
#include "host/host_files.h"
#include "pixels/pixel_receptor.h"
#include "pixels/row_kernels.h"

#include <memory>

namespace bmp {

struct RleDecodeState;
struct RleEncodeState;
class RleRowOutput;

class RleCodec {
public:
    // Takes a reference on `stream` and copies the 40-byte information header.
    RleCodec(HostStream* stream, const uint8_t* infoHeader);
    // Writes out encoded bytes still held, then drops the stream reference.
    ~RleCodec();
    RleCodec(const RleCodec&) = delete;
    RleCodec& operator=(const RleCodec&) = delete;

    // Decode the rest of the stream, RLE8 (bits 8) or RLE4 (bits 4), pulled
    // in blocks, into `rows`: every row of the image once, in stored order
    // (rle/rle_decoder.h); RGB rows (colourBytes 3) or RGBA rows (4) when
    // the `palette` is given.
    VekResult Decode(uint32_t bits, RleRowOutput& rows, int32_t width, int32_t height,
                     const PaletteTable* palette = nullptr, uint32_t colourBytes = 3);

    // Validate the header and start the encoder; then one EncodeRow per stored
    // row, bottom row first. GetEncodedSize gives the bytes handed to the stream.
    VekResult BeginEncode();
    VekResult EncodeRow(const uint8_t* row, uint32_t count);
    VekResult GetEncodedSize(uint32_t* size) const;

private:
    void CloseEncoderOutput();

    HostStream* stream_;
    uint8_t header_[kInfoHeaderBytes];
    std::unique_ptr<RleDecodeState> decode_;
    std::unique_ptr<RleEncodeState> encode_;
};

}  // namespace bmp
