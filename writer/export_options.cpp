/*
 * Translates between the writer's depth constant and two integers, bits per pixel and compression,
 * held in a host property list. Reading fetches both integers and then maps them to a depth;
 * writing maps the depth first and then sets both. A new list is filled through the same write
 * path. No state is kept between calls, and the first failing host result ends a sequence.
 */
#include "writer/export_options.h"

#include "frame/host_ref.h"

namespace bmp {

int32_t DepthFromProperties(int32_t bitsPerPixel, int32_t compression) {
    switch (bitsPerPixel) {
        // The mapping does not keep the exact compression: 8 with 3 reads as kDepth8RLE, which is
        // written back as 8 with 1.
        case 8: return compression == 0 ? kDepth8 : kDepth8RLE;
        case 16: return kDepth16;
        case 32: return kDepth32Alpha;
        default: return kDepth24;
    }
}

DepthProperties PropertiesFromDepth(int32_t depth) {
    switch (depth) {
        case kDepth8: return {8, 0};
        case kDepth8RLE: return {8, 1};
        case kDepth16: return {16, 0};
        case kDepth32Alpha: return {32, 0};
        default: return {24, 0};
    }
}

VekResult WriteDepthProperties(HostPropertyList* list, int32_t depth) {
    if (list == nullptr) return kErrGeneric;
    DepthProperties properties = PropertiesFromDepth(depth);
    VekResult result = list->ops->SetProperty(list, kPropInt32, &properties.bitsPerPixel, 4, kPropKeyBitsPerPixel);
    if (result != kVekOk) return result;
    return list->ops->SetProperty(list, kPropInt32, &properties.compression, 4, kPropKeyCompression);
}

VekResult ReadDepthProperties(HostPropertyList* list, int32_t* depth) {
    if (list == nullptr || depth == nullptr) return kErrGeneric;
    int32_t bitsPerPixel = 0;
    int32_t compression = 0;
    VekResult result = list->ops->GetProperty(list, kPropInt32, &bitsPerPixel, 4, kPropKeyBitsPerPixel);
    if (result != kVekOk) return result;
    result = list->ops->GetProperty(list, kPropInt32, &compression, 4, kPropKeyCompression);
    if (result != kVekOk) return result;
    *depth = DepthFromProperties(bitsPerPixel, compression);
    return kVekOk;
}

VekResult NewDepthList(HostCallback* callback, int32_t depth, HostPropertyList** out) {
    if (out == nullptr) return kErrGeneric;
    HostRef<HostPropertyListFactory> factory;
    VekResult result = CreateService(callback, kIidHostPropertyListFactory, factory);
    if (result != kVekOk) return result;
    *out = nullptr;
    result = factory->ops->CreateList(factory.get(), out);
    // Dropped before the result is checked, so the factory reference is gone on both paths.
    factory.reset();
    if (result != kVekOk) return result;
    return WriteDepthProperties(*out, depth);
}

}  // namespace bmp
