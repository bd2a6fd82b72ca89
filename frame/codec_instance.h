// The instance block: the host's six-word header followed by the codec's
// per-instance fields. The host allocates it with the size the class table
// reports and owns it; the codec reads and writes only the fields after the
// header (and the callback and allocator words of the header).
//
// Only what outlives one call is kept here: the pixel source, the read
// source and the export options. A read keeps its state in the decode
// driver's locals and a write in its ImageWriter, so that reads and writes,
// on one instance or several, never share state.
#pragma once

#include "host/module_exports.h"

namespace bmp {

struct CodecInstance {
    HostPixelSource* pixelSource;  // last SetPixelSource; no reference held
    uint32_t readSource;           // opaque host source, handed to CreateSourceStream
    int32_t outputDepth;           // OutputDepth of the export options
    uint8_t alphaBitFields;        // the alpha bit-fields export option: 0 off, 1 on
    uint8_t reserved[43];          // the rest of the block, 80 bytes with 32-bit pointers; not used
};

struct InstanceBlock {
    HostObject header;
    CodecInstance codec;
};

#if VEK_PTR32
static_assert(sizeof(InstanceBlock) == kInstanceSize32, "the instance block is 80 bytes with 32-bit pointers");
#else
static_assert(sizeof(InstanceBlock) == kInstanceSize64, "the instance block is 112 bytes with 64-bit pointers");
#endif
static_assert(offsetof(InstanceBlock, codec) == 6 * sizeof(void*), "codec fields follow the six-word header");

inline CodecInstance& CodecOf(HostObject* owner) { return reinterpret_cast<InstanceBlock*>(owner)->codec; }

}  // namespace bmp
