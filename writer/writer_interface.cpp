// IVekWriter: not built yet; every slot beyond 0-2 refuses until the writer lands.
#include "frame/class_table.h"
#include "frame/interface_object.h"

namespace bmp {
namespace {

template <class... Args>
VekResult VEK_CALL NotYetWith(IVekWriter*, Args...) {
    return kErrGeneric;
}

const IVekWriterOps kWriterOps = {
    BMP_UNKNOWN_SLOTS_OF(IVekWriter),
    &NotYetWith<int32_t*>,
    &NotYetWith<int32_t, VekGuid*>,
    &NotYetWith<HostPixelSource*>,
    &NotYetWith<HostPropertyList*>,
    &NotYetWith<HostPropertyList**>,
    &NotYetWith<HostPropertyList**>,
    &NotYetWith<void*, HostPropertyList**>,
    &NotYetWith<int32_t*>,
    &NotYetWith<const FileReference*>,
    &NotYetWith<HostStream*>,
};

}  // namespace

VekResult CreateWriterInterface(HostObject* owner, void** out) { return NewInterfaceObject(owner, &kWriterOps, out); }

}  // namespace bmp
