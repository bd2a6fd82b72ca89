// HostPixelSource over an in-memory image: PushPixels drives the receptor it
// is given through the whole protocol (negotiation, BeginImage, every row in
// the agreed order, EndImage), delivering the rows in whichever kind the
// receptor agreed. A test can change what is offered and announced, stop the
// push before any call, or take over the push entirely.
#pragma once

#include "refhost/host_object.h"
#include "refhost/source_image.h"

#include <functional>
#include <vector>

namespace refhost {

// The operations table of a host pixel source: the reference host's
// counting slots, `push` for PushPixels, and in every other slot one that
// the module never calls.
constexpr HostPixelSourceOps PixelSourceOps(VekResult(VEK_CALL* push)(HostPixelSource*, IVekReceptorPixels*,
                                                                       const VekGuid*)) {
    return {REFHOST_UNKNOWN_SLOTS(HostPixelSource),
            &UnusedHostSlot, &UnusedHostSlot, &UnusedHostSlot, &UnusedHostSlot, &UnusedHostSlot, &UnusedHostSlot,
            &UnusedHostSlot, &UnusedHostSlot, &UnusedHostSlot, &UnusedHostSlot, &UnusedHostSlot,
            push};
}

class PixelSourceHost : public HostObjectBase {
public:
    PixelSourceHost(Environment& env, SourceImage image);
    HostPixelSource* get() { return &facet_.iface; }
    static PixelSourceHost* From(HostPixelSource* s) { return ImplOf<PixelSourceHost>(s); }

    const SourceImage& image() const { return image_; }

    // Offered kinds, most wanted first: by default the image's own kind, then
    // RGB (RGB alone for an RGB image). Offered orders: by default both,
    // bottom-up first.
    std::vector<int32_t> offeredKinds;
    std::vector<int32_t> offeredOrders;
    // Edits the announced image just before BeginImage.
    std::function<void(PixelImageInfo&)> editInfo;
    // Runs before each receptor call. Calls are numbered: 0 NegotiateFormat,
    // 1 BeginImage, 2 .. height + 1 the rows in delivery order, then EndImage.
    std::function<void(int call)> beforeCall;
    // Before call `call`, PushPixels returns `result` instead (0 makes a
    // source that claims success without finishing).
    void StopBefore(int call, VekResult result);
    // Asked before each receptor call: true ends the push with kErrCancelled,
    // as a host whose user stopped the export.
    std::function<bool()> stopRequested;
    // Takes over PushPixels entirely.
    std::function<VekResult(IVekReceptorPixels*)> pushOverride;

    // What the last push saw.
    int32_t agreedKind = -1;
    int32_t agreedOrder = -1;
    int callsMade = 0;
    VekResult negotiateResult = 0;

    VekResult PushPixels(IVekReceptorPixels* receptor, const VekGuid* iid);

    // The announcement for a delivered kind, as a producer fills it.
    PixelImageInfo InfoFor(int32_t kind) const;
    // One delivered row of image row y in `kind`, pixelRowBytes long.
    std::vector<uint8_t> RowFor(int32_t kind, int32_t y) const;

private:
    bool Stops(int call, VekResult* result) const;

    Facet<HostPixelSource> facet_;
    SourceImage image_;
    int stopCall_ = -1;
    VekResult stopResult_ = 0;
};

}  // namespace refhost
