/*
 * Carries the output depth and the alpha flag between three forms: the fields of an instance, an
 * ExportOptions value and a host property list. A depth goes out as the bits and compression of
 * its table row and comes back through DepthFromProperties, which finds a depth for any pair of
 * numbers.
 */
#include "writer/options/export_options.h"

#include "frame/host_ref.h"

namespace bmp {

ExportOptions ExportOptionsOf(const CodecInstance& codec) {
    ExportOptions options;
    options.depth = codec.outputDepth;
    options.alphaBitFields = codec.alphaBitFields != 0;
    return options;
}

void StoreExportOptions(CodecInstance& codec, const ExportOptions& options) {
    codec.outputDepth = options.depth;
    codec.alphaBitFields = options.alphaBitFields ? 1 : 0;
}

VekResult WriteExportProperties(HostPropertyList* list, const ExportOptions& options) {
    if (list == nullptr) return kErrGeneric;
    const DepthRow& depth = DepthFacts(options.depth);
    // The sizes passed, 4 here and 1 for the flag, are the byte widths of the values pointed to,
    // so they have to change together with those types.
    VekResult result = list->ops->SetProperty(list, kPropInt32, &depth.propertyBits, 4, kPropKeyBitsPerPixel);
    if (result != kVekOk) return result;
    result = list->ops->SetProperty(list, kPropInt32, &depth.propertyCompression, 4, kPropKeyCompression);
    if (result != kVekOk) return result;
    const uint8_t alpha = options.alphaBitFields ? 1 : 0;
    return list->ops->SetProperty(list, kPropBool, &alpha, 1, kPropKeyAlphaBitFields);
}

VekResult ReadExportProperties(HostPropertyList* list, ExportOptions* options) {
    if (list == nullptr || options == nullptr) return kErrGeneric;
    // The reads land in locals, and *options is filled only once both required ones have
    // succeeded.
    int32_t bitsPerPixel = 0;
    int32_t compression = 0;
    VekResult result = list->ops->GetProperty(list, kPropInt32, &bitsPerPixel, 4, kPropKeyBitsPerPixel);
    if (result != kVekOk) return result;
    result = list->ops->GetProperty(list, kPropInt32, &compression, 4, kPropKeyCompression);
    if (result != kVekOk) return result;
    uint8_t alpha = 0;
    // Resetting to 0 discards whatever a failing call may have left in alpha.
    if (list->ops->GetProperty(list, kPropBool, &alpha, 1, kPropKeyAlphaBitFields) != kVekOk) alpha = 0;
    options->depth = DepthFromProperties(bitsPerPixel, compression);
    options->alphaBitFields = alpha != 0;
    return kVekOk;
}

VekResult NewExportList(HostCallback* callback, const ExportOptions& options, HostPropertyList** out) {
    if (out == nullptr) return kErrGeneric;
    HostRef<HostPropertyListFactory> factory;
    VekResult result = CreateService(callback, kIidHostPropertyListFactory, factory);
    if (result != kVekOk) return result;
    *out = nullptr;
    result = factory->ops->CreateList(factory.get(), out);
    factory.reset();
    if (result != kVekOk) return result;
    // A null list after a reported success ends here as kErrGeneric, from the null check in
    // WriteExportProperties.
    return WriteExportProperties(*out, options);
}

}  // namespace bmp
