// The writer's receptor turning an announced image into a BMP on the
// instance's stream: BeginImage writes the headers and the palette, PutRow
// stores each row, EndImage finishes the file. They are valid only while
// WriteToStream runs (the instance has a stream); the output depth and the
// delivered kind are fixed at BeginImage for the whole image.
#pragma once

#include "frame/codec_instance.h"
#include "writer/stored_layout.h"

namespace bmp {

// Refuses, before anything is written, an image that cannot be written as
// announced: a pairing of kind, component bits and depth without a
// conversion, RLE8 output without bottom-up rows, a negative size, RLE8
// dimensions outside 1..65535, or a file that would pass the 32-bit position
// range. The file starts where the stream stands.
VekResult BeginImage(CodecInstance& codec, const PixelImageInfo* info);

// The expected row only, converted and stored at its place (uncompressed) or
// handed to the encoder (RLE8). Any failure after the row was accepted ends
// the image.
VekResult PutImageRow(CodecInstance& codec, int32_t rowIndex, const uint8_t* pixels);

// kErrGeneric unless every row has arrived. RLE8: finishes the encoder and
// patches the two size fields. Leaves the stream at the end of the file.
VekResult EndImage(CodecInstance& codec);

// The layout of the image being written, as BeginImage fixed it.
StoredLayout LayoutOf(const CodecInstance& codec);

}  // namespace bmp
