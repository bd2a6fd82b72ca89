// The two instance callbacks the class table reports.
#include "frame/class_table.h"
#include "frame/codec_instance.h"
#include "rle/rle_codec.h"

#include <cstring>

namespace bmp {

VekResult VEK_CALL InitInstance(HostObject* instance) {
    if (instance == nullptr) return kErrGeneric;
    CodecInstance& codec = CodecOf(instance);
    // Every field gets a defined value, not only those read before written.
    std::memset(&codec, 0, sizeof codec);
    codec.pixelSource = nullptr;
    codec.stream = nullptr;
    codec.rleCodec = nullptr;
    codec.outputDepth = kDepth24;
    codec.rowOrder = kRowsBottomUp;
    return kVekOk;
}

void VEK_CALL DestroyInstance(HostObject* instance) {
    if (instance == nullptr) return;
    CodecInstance& codec = CodecOf(instance);
    try {
        delete codec.rleCodec;
    } catch (...) {
        // A destructor that cannot finish its output has nowhere to report it.
    }
    codec.rleCodec = nullptr;
    if (codec.stream != nullptr && codec.ownsStream == 1) codec.stream->ops->Release(codec.stream);
    codec.stream = nullptr;
    codec.ownsStream = 0;
}

}  // namespace bmp
