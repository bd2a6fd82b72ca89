/*
 * Settles the pixel kind and row order for an offer, with checks and choices made before the first
 * write, so a refusal leaves the caller's arrays as they were.
 */
#include "writer/format_negotiation.h"

#include "host/codec_interfaces.h"

namespace bmp {
namespace {

bool Offers(int32_t count, const int32_t* values, int32_t wanted) {
    for (int32_t i = 0; i < count; ++i)
        if (values[i] == wanted) return true;
    return false;
}

}  // namespace

VekResult NegotiateForDepth(int32_t depth, int32_t kindCount, int32_t* kinds, int32_t orderCount, int32_t* orders,
                            int32_t* rowOrder) {
    if (kindCount < 0) kindCount = 0;
    if (orderCount < 0) orderCount = 0;
    if ((kindCount > 0 && kinds == nullptr) || (orderCount > 0 && orders == nullptr)) return kErrGeneric;

    // Stays -1 for depths without a preferred kind, which skips the first search below and leaves
    // RGB as the only choice.
    int32_t wanted = -1;
    if (depth == kDepth8 || depth == kDepth8RLE) wanted = kPixelIndexed;
    if (depth == kDepth32Alpha) wanted = kPixelRGBA;

    int32_t chosen;
    if (wanted >= 0 && Offers(kindCount, kinds, wanted)) {
        chosen = wanted;
    } else if (Offers(kindCount, kinds, kPixelRGB)) {
        chosen = kPixelRGB;
    } else {
        return kErrGeneric;
    }
    // Compressed rows go through the encoder in arrival order, which must be
    // the stored order, bottom row first.
    if (depth == kDepth8RLE && !Offers(orderCount, orders, kRowsBottomUp)) return kErrGeneric;

    // The first element exists here: a successful search implies a count of at least one, and the
    // same holds for orders under RLE8.
    kinds[0] = chosen;
    if (depth == kDepth8RLE) {
        orders[0] = kRowsBottomUp;
        *rowOrder = kRowsBottomUp;
    } else {
        *rowOrder = (orderCount > 0 && orders[0] == kRowsBottomUp) ? kRowsBottomUp : kRowsTopDown;
    }
    return kVekOk;
}

}  // namespace bmp
