// The writer's own IVekReceptorPixels. Each receptor object the module hands
// out carries, behind the fields of its InterfaceObject, the write it feeds:
// WriteToStream binds its ImageWriter to the receptor it passes to the
// host's pixel source, for exactly the length of PushPixels.
#pragma once

#include "frame/interface_object.h"
#include "writer/image_writer.h"

namespace bmp {

// Binds `write` to `receptor` for the binding's life. Not bound when the
// receptor is not one of the module's own or already feeds a write.
class ReceptorBinding {
public:
    ReceptorBinding(IVekReceptorPixels* receptor, ImageWriter& write);
    ~ReceptorBinding();
    ReceptorBinding(const ReceptorBinding&) = delete;
    ReceptorBinding& operator=(const ReceptorBinding&) = delete;

    bool bound() const { return object_ != nullptr; }

private:
    struct ReceptorObject* object_ = nullptr;
};

}  // namespace bmp
