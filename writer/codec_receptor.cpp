// The writer's own IVekReceptorPixels: not built yet; it refuses every image.
#include "frame/class_table.h"
#include "frame/interface_object.h"

namespace bmp {
namespace {

template <class... Args>
VekResult VEK_CALL NotYet(IVekReceptorPixels*, Args...) {
    return kErrGeneric;
}

const IVekReceptorPixelsOps kReceptorOps = {
    BMP_UNKNOWN_SLOTS_OF(IVekReceptorPixels),
    &NotYet<int32_t>,
    &NotYet<int32_t>,
    &NotYet<int32_t, int32_t*, int32_t, PixelSize*, int32_t, int32_t, int32_t*>,
    &NotYet<const PixelImageInfo*>,
    &NotYet<int32_t, const uint8_t*, int32_t>,
    &NotYet<>,
};

}  // namespace

VekResult CreateReceptorInterface(HostObject* owner, void** out) {
    return NewInterfaceObject(owner, &kReceptorOps, out);
}

}  // namespace bmp
