#include "writer/export_options.h"

namespace bmp {

int32_t DepthFromProperties(int32_t bitsPerPixel, int32_t compression) {
    switch (bitsPerPixel) {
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

}  // namespace bmp
