// The receptor's table: every slot goes to the write the receptor is bound
// to, and is refused when it feeds none (before WriteToStream hands it to the
// pixel source, or after the write ended).
#include "writer/codec_receptor.h"

#include "frame/abi_guard.h"
#include "frame/class_table.h"

namespace bmp {

struct ReceptorObject {
    InterfaceObject object;  // first: the interface pointer is the object's address
    ImageWriter* write;      // while bound; not owned
};

namespace {

template <class Body>
VekResult WithWrite(IVekReceptorPixels* self, Body&& body) {
    return Guarded([&] {
        ImageWriter* write = reinterpret_cast<ReceptorObject*>(self)->write;
        return write != nullptr ? body(*write) : kErrGeneric;
    });
}

// Slots 3 and 4: values the producers the module works with never send.
VekResult VEK_CALL IgnoreValue(IVekReceptorPixels*, int32_t) { return kVekOk; }

// sizes and reserved are not looked at.
VekResult VEK_CALL NegotiateFormat(IVekReceptorPixels* self, int32_t kindCount, int32_t* kinds, int32_t, PixelSize*,
                                   int32_t, int32_t orderCount, int32_t* orders) {
    return WithWrite(self, [&](ImageWriter& write) { return write.NegotiateFormat(kindCount, kinds, orderCount, orders); });
}

VekResult VEK_CALL BeginImage(IVekReceptorPixels* self, const PixelImageInfo* info) {
    return WithWrite(self, [&](ImageWriter& write) { return write.BeginImage(info); });
}

// byteCount is not looked at: the row is read as `width` pixels of the kind announced.
VekResult VEK_CALL PutRow(IVekReceptorPixels* self, int32_t rowIndex, const uint8_t* pixels, int32_t) {
    return WithWrite(self, [&](ImageWriter& write) { return write.PutRow(rowIndex, pixels); });
}

VekResult VEK_CALL EndImage(IVekReceptorPixels* self) {
    return WithWrite(self, [&](ImageWriter& write) { return write.EndImage(); });
}

const IVekReceptorPixelsOps kReceptorOps = {
    BMP_UNKNOWN_SLOTS_OF(IVekReceptorPixels),
    &IgnoreValue,
    &IgnoreValue,
    &NegotiateFormat,
    &BeginImage,
    &PutRow,
    &EndImage,
};

}  // namespace

VekResult CreateReceptorInterface(HostObject* owner, void** out) {
    // The block comes zeroed: a new receptor feeds no write.
    return NewInterfaceObject(owner, &kReceptorOps, out, sizeof(ReceptorObject));
}

ReceptorBinding::ReceptorBinding(IVekReceptorPixels* receptor, ImageWriter& write) {
    auto* object = reinterpret_cast<ReceptorObject*>(receptor);
    // The host's QueryInterface hands out the module's own objects; anything
    // else cannot carry a write.
    if (receptor == nullptr || object->object.table != &kReceptorOps || object->write != nullptr) return;
    object->write = &write;
    object_ = object;
}

ReceptorBinding::~ReceptorBinding() {
    if (object_ != nullptr) object_->write = nullptr;
}

}  // namespace bmp
