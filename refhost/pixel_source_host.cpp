/*
 * Plays the producer's side of the pixel protocol from an image held in memory. PushPixels offers
 * its lists, reads the receptor's answers out of the same arrays, then announces with InfoFor and
 * sends rows built by RowFor. One small gate runs before each receptor call and applies the test
 * hooks, the planned stop and the cancel request. The first answer other than kVekOk ends the push
 * and becomes its result.
 */
#include "refhost/pixel_source_host.h"

#include "refhost/environment.h"

#include <cstring>

namespace refhost {
namespace {

VekResult VEK_CALL SourcePush(HostPixelSource* s, IVekReceptorPixels* receptor, const VekGuid* iid) {
    return PixelSourceHost::From(s)->PushPixels(receptor, iid);
}

const HostPixelSourceOps kSourceOps = PixelSourceOps(&SourcePush);

int16_t ComponentsOf(int32_t kind) { return kind == kPixelRGB ? 3 : (kind == kPixelRGBA ? 4 : 1); }

// Multiplying by 257 repeats the byte: 0xAB becomes 0xABAB, so the high byte gives back the exact
// 8-bit value.
uint16_t Wide(uint8_t value) { return static_cast<uint16_t>(value * 257); }

}  // namespace

PixelSourceHost::PixelSourceHost(Environment& env, SourceImage image)
    : HostObjectBase(env, "HostPixelSource"), facet_{{&kSourceOps}, this}, image_(std::move(image)) {
    // Reads image_, since the parameter has been moved from. RGB is added for other kinds because
    // RowFor can convert to it.
    offeredKinds = {image_.kind};
    if (image_.kind != kPixelRGB) offeredKinds.push_back(kPixelRGB);
    offeredOrders = {kRowsBottomUp, kRowsTopDown};
}

// Holds for later pushes as well until it is set again; a negative call matches none and so turns
// the stop off.
void PixelSourceHost::StopBefore(int call, VekResult result) {
    stopCall_ = call;
    stopResult_ = result;
}

bool PixelSourceHost::Stops(int call, VekResult* result) const {
    if (call != stopCall_) return false;
    *result = stopResult_;
    return true;
}

PixelImageInfo PixelSourceHost::InfoFor(int32_t kind) const {
    PixelImageInfo info;
    // Zeroing the whole structure gives the reserved field, the entry flags and the palette slots
    // past the count the zeros that the receptor checks for.
    std::memset(&info, 0, sizeof info);
    info.height = image_.height;
    info.width = image_.width;
    info.yDpi = image_.yDpi;
    info.xDpi = image_.xDpi;
    info.format.pixelKind = kind;
    info.format.components = ComponentsOf(kind);
    info.format.componentBits = static_cast<int16_t>(kind == kPixelIndexed ? image_.indexBits : 8);
    const int32_t bits = info.format.componentBits;
    // The same rounding as the receptor's RowBytesFor, so the two must change together. Indexed
    // with 4 bits, 5 wide: (20 + 7) / 8 = 3 bytes, padded to 4.
    info.pixelRowBytes = ((bits * image_.width + 7) / 8 * info.format.components + 3) / 4 * 4;
    // Depends on the kind held, not the kind delivered: an indexed image sent as RGB still
    // announces its palette.
    if (image_.kind == kPixelIndexed) {
        const int32_t entries = static_cast<int32_t>(image_.palette.size());
        info.format.importantCount = entries;
        info.format.entryCount = entries;
        for (int32_t i = 0; i < entries && i < kPaletteSlots; ++i) {
            const Rgba& colour = image_.palette[static_cast<size_t>(i)];
            info.format.palette[i] = {0, Wide(colour[0]), Wide(colour[1]), Wide(colour[2])};
        }
    }
    return info;
}

// Starts from a zeroed row of full length, so whatever the pixels do not cover is zero padding.
// The kind must be the image's own, RGB or RGBA, which PushPixels makes sure of before asking.
std::vector<uint8_t> PixelSourceHost::RowFor(int32_t kind, int32_t y) const {
    const PixelImageInfo info = InfoFor(kind);
    std::vector<uint8_t> row(static_cast<size_t>(info.pixelRowBytes), 0);
    if (kind == image_.kind) {
        std::memcpy(row.data(), image_.row(y), image_.rowStride());
        return row;
    }
    const size_t step = kind == kPixelRGBA ? 4 : 3;
    for (int32_t x = 0; x < image_.width; ++x) {
        const Rgba colour = image_.ColourAt(x, y);
        // Copies the first 3 bytes of the colour for RGB, leaving alpha out, or all 4 for RGBA.
        std::memcpy(row.data() + static_cast<size_t>(x) * step, colour.data(), step);
    }
    return row;
}

VekResult PixelSourceHost::PushPixels(IVekReceptorPixels* receptor, const VekGuid* iid) {
    if (!CheckAlive("PushPixels")) return kErrGeneric;
    if (receptor == nullptr || iid == nullptr || !VekGuidEqual(iid, &kIidVekReceptorPixels)) {
        env_.ledger().Misuse(id_, "PushPixels without an IVekReceptorPixels");
        return kErrGeneric;
    }
    agreedKind = -1;
    agreedOrder = -1;
    callsMade = 0;
    if (pushOverride) return pushOverride(receptor);

    int call = 0;
    VekResult result = kVekOk;
    // The hook runs first, so a beforeCall that calls StopBefore for the current number still
    // takes effect. A stopped call is not counted in callsMade, and the lambda leaves the push's
    // answer in result.
    auto next = [&]() {
        if (beforeCall) beforeCall(call);
        if (Stops(call, &result)) return false;
        if (stopRequested && stopRequested()) {
            result = kErrCancelled;
            return false;
        }
        ++call;
        ++callsMade;
        return true;
    };

    // Copies, because the receptor writes its answers into the first elements; the offered lists
    // stay intact for the next push.
    std::vector<int32_t> kinds = offeredKinds;
    std::vector<int32_t> orders = offeredOrders;
    PixelSize size = {image_.height, image_.width};
    if (!next()) return result;
    negotiateResult = receptor->ops->NegotiateFormat(receptor, static_cast<int32_t>(kinds.size()), kinds.data(), 1,
                                                     &size, 0, static_cast<int32_t>(orders.size()), orders.data());
    if (negotiateResult != kVekOk) return negotiateResult;
    agreedKind = kinds.empty() ? -1 : kinds[0];
    agreedOrder = orders.empty() ? kRowsTopDown : orders[0];
    // The source delivers only what it holds, or RGB and RGBA made from it.
    if (agreedKind != image_.kind && agreedKind != kPixelRGB && agreedKind != kPixelRGBA) return kErrGeneric;

    PixelImageInfo info = InfoFor(agreedKind);
    // Changes only the announcement. RowFor works out its own layout, so an edit can make the rows
    // disagree with what was announced.
    if (editInfo) editInfo(info);
    if (!next()) return result;
    result = receptor->ops->BeginImage(receptor, &info);
    if (result != kVekOk) return result;

    const bool bottomUp = agreedOrder == kRowsBottomUp;
    for (int32_t i = 0; i < image_.height; ++i) {
        // With 3 rows bottom-up, i = 0, 1, 2 sends y = 2, 1, 0.
        const int32_t y = bottomUp ? image_.height - 1 - i : i;
        std::vector<uint8_t> row = RowFor(agreedKind, y);
        if (!next()) return result;
        result = receptor->ops->PutRow(receptor, y, row.data(), static_cast<int32_t>(row.size()));
        if (result != kVekOk) return result;
    }
    if (!next()) return result;
    return receptor->ops->EndImage(receptor);
}

}  // namespace refhost
