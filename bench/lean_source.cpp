/*
 * Serves an image held in memory to a receptor. The constructor does the costly work once,
 * describing the image in info_ and copying its rows into padded storage; Push then negotiates,
 * begins, hands over pointers into that storage and ends. Push changes no member, so one source
 * can be pushed repeatedly.
 */
#include "bench/lean_source.h"

#include "refhost/pixel_source_host.h"

#include <cstring>

namespace bench {
namespace {

VekResult VEK_CALL SourcePush(HostPixelSource* self, IVekReceptorPixels* receptor, const VekGuid*) {
    return refhost::ImplOf<LeanPixelSource>(self)->Push(receptor);
}

const HostPixelSourceOps kLeanSourceOps = refhost::PixelSourceOps(&SourcePush);

// Widens 8 bits to 16 by repeating the byte, so the ends of the range map exactly: 255 * 257 =
// 65535, and 0 stays 0.
uint16_t Wide(uint8_t value) { return static_cast<uint16_t>(value * 257); }

}  // namespace

LeanPixelSource::LeanPixelSource(refhost::Environment& env, const refhost::SourceImage& image)
    : HostObjectBase(env, "LeanPixelSource"), facet_{{&kLeanSourceOps}, this} {
    // Clears the fields that are not set below, including palette entries past the image's own.
    std::memset(&info_, 0, sizeof info_);
    info_.height = image.height;
    info_.width = image.width;
    info_.xDpi = image.xDpi;
    info_.yDpi = image.yDpi;
    PixelFormatInfo& format = info_.format;
    format.pixelKind = image.kind;
    format.components = static_cast<int16_t>(image.kind == kPixelRGB ? 3 : image.kind == kPixelRGBA ? 4 : 1);
    format.componentBits = static_cast<int16_t>(image.kind == kPixelIndexed ? image.indexBits : 8);
    // Rounds up to a multiple of four: a 15-byte row becomes (15 + 3) / 4 * 4 = 16.
    info_.pixelRowBytes = static_cast<int32_t>((image.rowStride() + 3) / 4 * 4);
    if (image.kind == kPixelIndexed) {
        format.entryCount = format.importantCount = static_cast<int32_t>(image.palette.size());
        for (size_t i = 0; i < image.palette.size() && i < 256; ++i)
            format.palette[i] = {0, Wide(image.palette[i][0]), Wide(image.palette[i][1]), Wide(image.palette[i][2])};
    }
    const size_t rowBytes = static_cast<size_t>(info_.pixelRowBytes);
    // Zero filling fixes the padding bytes, since the copy below writes only rowStride() bytes of
    // each row.
    rows_.assign(rowBytes * static_cast<size_t>(image.height), 0);
    for (int32_t y = 0; y < image.height; ++y)
        std::memcpy(rows_.data() + rowBytes * static_cast<size_t>(y), image.row(y), image.rowStride());
}

VekResult LeanPixelSource::Push(IVekReceptorPixels* receptor) {
    // Both arrays carry offers in and the choice out: the receptor leaves its pick in slot 0. With
    // a single kind on offer, a changed slot 0 means no agreement.
    int32_t kinds[1] = {info_.format.pixelKind};
    int32_t orders[2] = {kRowsBottomUp, kRowsTopDown};
    PixelSize size = {info_.height, info_.width};
    VekResult result = receptor->ops->NegotiateFormat(receptor, 1, kinds, 1, &size, 0, 2, orders);
    if (result != kVekOk) return result;
    if (kinds[0] != info_.format.pixelKind) return kErrGeneric;
    result = receptor->ops->BeginImage(receptor, &info_);
    if (result != kVekOk) return result;
    const bool bottomUp = orders[0] == kRowsBottomUp;
    const size_t rowBytes = static_cast<size_t>(info_.pixelRowBytes);
    for (int32_t i = 0; i < info_.height; ++i) {
        // The index passed on is the row's place from the top in either order. For height 4,
        // bottom-up delivery sends rows 3, 2, 1, 0.
        const int32_t y = bottomUp ? info_.height - 1 - i : i;
        result = receptor->ops->PutRow(receptor, y, rows_.data() + rowBytes * static_cast<size_t>(y),
                                       info_.pixelRowBytes);
        // A refused row ends the push with the receptor's own result, and EndImage is not called.
        if (result != kVekOk) return result;
    }
    return receptor->ops->EndImage(receptor);
}

}  // namespace bench
