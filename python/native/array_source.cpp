/*
 * Pushes an image held in memory to a receptor, in the receptor's choice of kind and row order.
 * Push makes the offer, checks the answer, announces the format from InfoFor and sends the rows
 * that Row produces, stopping at the first result that is not kVekOk. Row returns either the
 * caller's own memory or row_, which Push sizes before the first row, so a returned pointer holds
 * only until the next call of Row.
 */
#include "array_source.h"

#include "refhost/pixel_source_host.h"

#include <cstring>

namespace pybmp {
namespace {

VekResult VEK_CALL SourcePush(HostPixelSource* self, IVekReceptorPixels* receptor, const VekGuid* iid) {
    if (receptor == nullptr || iid == nullptr || !VekGuidEqual(iid, &kIidVekReceptorPixels)) return kErrGeneric;
    return refhost::ImplOf<ArraySource>(self)->Push(receptor);
}

const HostPixelSourceOps kArraySourceOps = refhost::PixelSourceOps(&SourcePush);

// Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and the high byte is
// again the original value.
uint16_t Wide(uint8_t value) { return static_cast<uint16_t>(value * 257); }

}  // namespace

// The picture is kept by reference and its pixels are not copied, so both must outlive the source.
ArraySource::ArraySource(refhost::Environment& env, const PictureView& picture)
    : HostObjectBase(env, "ArraySource"), facet_{{&kArraySourceOps}, this}, picture_(picture) {}

PixelImageInfo ArraySource::InfoFor(int32_t kind) const {
    PixelImageInfo info;
    std::memset(&info, 0, sizeof info);
    info.height = picture_.height;
    info.width = picture_.width;
    info.yDpi = picture_.yDpi;
    info.xDpi = picture_.xDpi;
    PixelFormatInfo& format = info.format;
    format.pixelKind = kind;
    format.components = static_cast<int16_t>(kind == kPixelIndexed ? 1 : kind == kPixelRGBA ? 4 : 3);
    format.componentBits = 8;
    // Rounds up to a multiple of four: 5 RGB pixels take 15 bytes, and (15 + 3) / 4 * 4 = 16.
    info.pixelRowBytes = (picture_.width * format.components + 3) / 4 * 4;
    // An indexed picture announces its palette whichever kind is delivered.
    if (picture_.kind() == kPixelIndexed) {
        const int32_t entries = static_cast<int32_t>(picture_.palette.size() / 3);
        format.importantCount = entries;
        format.entryCount = entries;
        for (int32_t i = 0; i < entries; ++i)
            format.palette[i] = {0, Wide(picture_.palette[3 * i]), Wide(picture_.palette[3 * i + 1]),
                                 Wide(picture_.palette[3 * i + 2])};
    }
    return info;
}

const uint8_t* ArraySource::Row(int32_t kind, int32_t y) {
    const PictureView& p = picture_;
    // The offset is computed signed, since a flipped array has a negative row stride.
    const uint8_t* in = p.data + static_cast<ptrdiff_t>(y) * p.rowStride;
    const size_t width = static_cast<size_t>(p.width);
    const size_t rowBytes = width * static_cast<size_t>(p.channels);
    const bool contiguous = p.sampleStride == 1 && p.pixelStride == p.channels;
    // A row goes out in place only if it needs no padding; otherwise the receptor, told the padded
    // length, could read past the end of the caller's memory.
    if (kind == p.kind() && contiguous && rowBytes % 4 == 0) return in;

    uint8_t* out = row_.data();
    if (kind == p.kind() && contiguous) {
        std::memcpy(out, in, rowBytes);
    } else if (kind == p.kind()) {
        for (size_t x = 0; x < width; ++x)
            for (int c = 0; c < p.channels; ++c)
                out[x * static_cast<size_t>(p.channels) + static_cast<size_t>(c)] =
                    in[static_cast<ptrdiff_t>(x) * p.pixelStride + c * p.sampleStride];
    } else if (p.kind() == kPixelIndexed) {  // RGB through the palette
        const size_t entries = p.palette.size() / 3;
        for (size_t x = 0; x < width; ++x) {
            const size_t index = in[static_cast<ptrdiff_t>(x) * p.pixelStride];
            // An index beyond the palette becomes black instead of reading past the palette's end.
            if (index < entries) std::memcpy(out + 3 * x, &p.palette[3 * index], 3);
            else std::memset(out + 3 * x, 0, 3);
        }
    } else {  // RGB from RGBA: the alpha is dropped
        for (size_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                out[3 * x + static_cast<size_t>(c)] = in[static_cast<ptrdiff_t>(x) * p.pixelStride + c * p.sampleStride];
    }
    return out;
}

VekResult ArraySource::Push(IVekReceptorPixels* receptor) {
    const int32_t own = picture_.kind();
    int32_t kinds[2] = {own, kPixelRGB};
    // A picture that is RGB already offers one kind, so the same kind is not listed twice.
    const int32_t kindCount = own == kPixelRGB ? 1 : 2;
    int32_t orders[2] = {kRowsBottomUp, kRowsTopDown};
    PixelSize size = {picture_.height, picture_.width};
    VekResult result = receptor->ops->NegotiateFormat(receptor, kindCount, kinds, 1, &size, 0, 2, orders);
    if (result != kVekOk) return result;
    const int32_t kind = kinds[0];
    const int32_t order = orders[0];
    // The receptor answers in the first elements of both arrays. Row can convert to the picture's
    // own kind or to RGB only, so another answer ends the push before anything is announced.
    if ((kind != own && kind != kPixelRGB) || (order != kRowsBottomUp && order != kRowsTopDown)) return kErrGeneric;

    const PixelImageInfo info = InfoFor(kind);
    // Zeroed once: Row writes only the pixel bytes, so the padding stays zero from row to row.
    row_.assign(static_cast<size_t>(info.pixelRowBytes), 0);
    result = receptor->ops->BeginImage(receptor, &info);
    if (result != kVekOk) return result;
    const bool bottomUp = order == kRowsBottomUp;
    for (int32_t i = 0; i < picture_.height; ++i) {
        const int32_t y = bottomUp ? picture_.height - 1 - i : i;
        result = receptor->ops->PutRow(receptor, y, Row(kind, y), info.pixelRowBytes);
        if (result != kVekOk) return result;
    }
    return receptor->ops->EndImage(receptor);
}

}  // namespace pybmp
