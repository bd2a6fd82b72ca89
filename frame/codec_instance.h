// The instance block: the host's six-word header followed by the codec's
// per-instance fields. The host allocates it with the size the class table
// reports and owns it; the codec reads and writes only the fields after the
// header (and the callback and allocator words of the header).
#pragma once

#include "host/module_exports.h"

namespace bmp {

class RleCodec;

struct CodecInstance {
    HostPixelSource* pixelSource;  // last SetPixelSource; no reference held
    uint32_t readSource;           // opaque host source, handed to CreateSourceStream
    HostStream* stream;            // the output stream while WriteToStream runs
    uint8_t ownsStream;            // 1 when the instance holds its own reference on `stream`
    // The three bytes below live in what would otherwise be padding, so the
    // block keeps its size: the output depth, the state and the input bits of
    // the image being written, all fixed at BeginImage.
    uint8_t imageDepth;
    uint8_t imageState;  // ImageState
    uint8_t inputBits;   // bits of one delivered component or index, fixed at BeginImage
    int32_t nextRow;      // row index the writer's receptor expects next
    int32_t width;        // of the image being written
    int32_t height;
    int32_t rowBytes;     // stored row size of the image being written
    int32_t outputDepth;  // OutputDepth of the export options
    int32_t inputKind;    // PixelKind announced at BeginImage
    int32_t rowOrder;     // RowOrder agreed at NegotiateFormat
    RleCodec* rleCodec;   // the encoder of an RLE8 image being written; owned
    int32_t imageSizePos; // stream position of the information header's image-size field
    int32_t fileSizePos;  // stream position of the file header's file-size field
};

// Where a write stands, kept in CodecInstance::imageState.
enum ImageState : uint8_t {
    kImageIdle = 0,     // no image begun in this write
    kImageRows = 1,     // BeginImage succeeded; rows may arrive
    kImageBroken = 2,   // a failure ended the image; no further row or end is accepted
    kImageDone = 3,     // EndImage finished an image
};

struct InstanceBlock {
    HostObject header;
    CodecInstance codec;
};

#if VEK_PTR32
static_assert(sizeof(InstanceBlock) == kInstanceSize32, "the instance block is 80 bytes with 32-bit pointers");
#else
static_assert(sizeof(InstanceBlock) == kInstanceSize64, "the instance block is 120 bytes with 64-bit pointers");
#endif
static_assert(offsetof(InstanceBlock, codec) == 6 * sizeof(void*), "codec fields follow the six-word header");

inline CodecInstance& CodecOf(HostObject* owner) { return reinterpret_cast<InstanceBlock*>(owner)->codec; }

}  // namespace bmp
