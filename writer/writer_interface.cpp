// IVekWriter: exports the image of the host's pixel source as a BMP. The
// export options carry the output depth and the alpha bit-fields option; the
// writing itself is in WriteImageToFile and WriteImageToStream.
#include "frame/abi_guard.h"
#include "frame/class_table.h"
#include "frame/interface_object.h"
#include "writer/options/export_options.h"
#include "writer/options/options_dialog.h"
#include "writer/write_output.h"

namespace bmp {
namespace {

// The writer provides one receptor kind, IVekReceptorPixels.
VekResult VEK_CALL CountProvidedReceptors(IVekWriter*, int32_t* count) {
    if (count == nullptr) return kErrGeneric;
    *count = 1;
    return kVekOk;
}

VekResult VEK_CALL GetProvidedReceptor(IVekWriter*, int32_t index, VekGuid* iid) {
    if (index != 0 || iid == nullptr) return kErrGeneric;
    *iid = kIidVekReceptorPixels;
    return kVekOk;
}

// Stored as given, without a reference: the host keeps the source alive.
VekResult VEK_CALL SetPixelSource(IVekWriter* self, HostPixelSource* source) {
    InstanceOf(self).pixelSource = source;
    return kVekOk;
}

// A missing depth property keeps the options the instance had. An image
// being written keeps the options its write began with.
VekResult VEK_CALL SetExportOptions(IVekWriter* self, HostPropertyList* list) {
    return Guarded([&] {
        ExportOptions options;
        const VekResult result = ReadExportProperties(list, &options);
        if (result == kVekOk) StoreExportOptions(InstanceOf(self), options);
        return result;
    });
}

VekResult VEK_CALL GetExportOptions(IVekWriter* self, HostPropertyList** out) {
    return Guarded([&] { return NewExportList(OwnerOf(self)->callback, ExportOptionsOf(InstanceOf(self)), out); });
}

VekResult VEK_CALL GetDefaultExportOptions(IVekWriter* self, HostPropertyList** out) {
    return Guarded([&] { return NewExportList(OwnerOf(self)->callback, ExportOptions{}, out); });
}

VekResult VEK_CALL EditExportOptionsSlot(IVekWriter* self, void* ownerWindow, HostPropertyList** options) {
    return Guarded([&] { return EditExportOptions(OwnerOf(self), ownerWindow, options); });
}

VekResult VEK_CALL WriterReservedQuery(IVekWriter*, int32_t* out) {
    if (out != nullptr) *out = 0;
    return kVekOk;
}

VekResult VEK_CALL WriteToFile(IVekWriter* self, const FileReference* file) {
    return Guarded([&] { return WriteImageToFile(self, OwnerOf(self)->callback, file); });
}

VekResult VEK_CALL WriteToStream(IVekWriter* self, HostStream* stream) {
    return Guarded([&] { return WriteImageToStream(OwnerOf(self), stream); });
}

const IVekWriterOps kWriterOps = {
    BMP_UNKNOWN_SLOTS_OF(IVekWriter),
    &CountProvidedReceptors,
    &GetProvidedReceptor,
    &SetPixelSource,
    &SetExportOptions,
    &GetExportOptions,
    &GetDefaultExportOptions,
    &EditExportOptionsSlot,
    &WriterReservedQuery,
    &WriteToFile,
    &WriteToStream,
};

}  // namespace

VekResult CreateWriterInterface(HostObject* owner, void** out) { return NewInterfaceObject(owner, &kWriterOps, out); }

}  // namespace bmp
