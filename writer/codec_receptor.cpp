// The writer's own IVekReceptorPixels: the host's pixel source pushes the
// image through it while WriteToStream runs. Negotiation follows the output
// depth; BeginImage, PutRow and EndImage write the BMP.
#include "frame/abi_guard.h"
#include "frame/class_table.h"
#include "frame/interface_object.h"
#include "writer/format_negotiation.h"
#include "writer/image_output.h"

namespace bmp {
namespace {

// Slots 3 and 4: values the producers of this system never send.
VekResult VEK_CALL IgnoreValue(IVekReceptorPixels*, int32_t) { return kVekOk; }

// sizes and reserved are not looked at.
VekResult VEK_CALL NegotiateFormat(IVekReceptorPixels* self, int32_t kindCount, int32_t* kinds, int32_t, PixelSize*,
                                   int32_t, int32_t orderCount, int32_t* orders) {
    return Guarded([&] {
        CodecInstance& codec = InstanceOf(self);
        // The order rows of an image in progress arrive in cannot change.
        if (codec.imageState == kImageRows) return kErrGeneric;
        return NegotiateForDepth(NormalisedDepth(codec.outputDepth), kindCount, kinds, orderCount, orders,
                                 &codec.rowOrder);
    });
}

VekResult VEK_CALL BeginImageSlot(IVekReceptorPixels* self, const PixelImageInfo* info) {
    return Guarded([&] { return BeginImage(InstanceOf(self), info); });
}

// byteCount is not looked at: the row is read as `width` pixels of the kind announced.
VekResult VEK_CALL PutRowSlot(IVekReceptorPixels* self, int32_t rowIndex, const uint8_t* pixels, int32_t) {
    return Guarded([&] { return PutImageRow(InstanceOf(self), rowIndex, pixels); });
}

VekResult VEK_CALL EndImageSlot(IVekReceptorPixels* self) {
    return Guarded([&] { return EndImage(InstanceOf(self)); });
}

const IVekReceptorPixelsOps kReceptorOps = {
    BMP_UNKNOWN_SLOTS_OF(IVekReceptorPixels),
    &IgnoreValue,
    &IgnoreValue,
    &NegotiateFormat,
    &BeginImageSlot,
    &PutRowSlot,
    &EndImageSlot,
};

}  // namespace

VekResult CreateReceptorInterface(HostObject* owner, void** out) {
    return NewInterfaceObject(owner, &kReceptorOps, out);
}

}  // namespace bmp
