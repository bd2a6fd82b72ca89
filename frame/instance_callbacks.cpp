// The two instance callbacks the class table reports.
#include "frame/class_table.h"
#include "frame/codec_instance.h"

#include <cstring>

namespace bmp {

VekResult VEK_CALL InitInstance(HostObject* instance) {
    if (instance == nullptr) return kErrGeneric;
    CodecInstance& codec = CodecOf(instance);
    // Every field gets a defined value, not only those read before written.
    std::memset(&codec, 0, sizeof codec);
    codec.pixelSource = nullptr;
    codec.outputDepth = kDepth24;
    return kVekOk;
}

// Nothing to give back: every read and write releases what it took before
// it returns.
void VEK_CALL DestroyInstance(HostObject*) {}

}  // namespace bmp
