/*
 * Checks a producer's pixel stream call by call while assembling it into an Image. The slot
 * functions recover the PixelReceptorHost behind the interface pointer and forward to its methods,
 * which advance one shared phase: NegotiateFormat settles kind, order and size, BeginImage
 * compares the announcement with them and sizes the buffer, PutRow takes the rows in the agreed
 * order and EndImage closes after the last one. The failed phase is a dead end, where a further
 * protocol call is refused as misuse. Some breaks, such as a wrong announcement or padding that is
 * not zero, are only recorded and the image goes on.
 */
#include "refhost/pixel_receptor_host.h"

#include "refhost/environment.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <cstring>
#include <string>

namespace refhost {
namespace {

PixelReceptorHost* From(IVekReceptorPixels* self) { return ImplOf<PixelReceptorHost>(self); }

// A reserved slot still answers kVekOk, so the producer runs on and the break shows only in the
// ledger.
VekResult VEK_CALL ReservedA(IVekReceptorPixels* self, int32_t) {
    From(self)->ReservedCall("ReceptorReservedA");
    return kVekOk;
}
VekResult VEK_CALL ReservedB(IVekReceptorPixels* self, int32_t) {
    From(self)->ReservedCall("ReceptorReservedB");
    return kVekOk;
}
VekResult VEK_CALL Negotiate(IVekReceptorPixels* self, int32_t kindCount, int32_t* kinds, int32_t sizeCount,
                             PixelSize* sizes, int32_t reserved, int32_t orderCount, int32_t* orders) {
    return From(self)->NegotiateFormat(kindCount, kinds, sizeCount, sizes, reserved, orderCount, orders);
}
VekResult VEK_CALL Begin(IVekReceptorPixels* self, const PixelImageInfo* info) { return From(self)->BeginImage(info); }
VekResult VEK_CALL Put(IVekReceptorPixels* self, int32_t rowIndex, const uint8_t* pixels, int32_t byteCount) {
    return From(self)->PutRow(rowIndex, pixels, byteCount);
}
VekResult VEK_CALL End(IVekReceptorPixels* self) { return From(self)->EndImage(); }

// Filled by position, so the entries must keep the order in which IVekReceptorPixelsOps declares
// its slots.
const IVekReceptorPixelsOps kReceptorOps = {
    REFHOST_UNKNOWN_SLOTS(IVekReceptorPixels), &ReservedA, &ReservedB, &Negotiate, &Begin, &Put, &End,
};

// Needs a count of at least 1, since the fallback reads offered[0]; NegotiateFormat turns empty
// lists away first.
int32_t Choose(const int32_t* offered, int32_t count, int32_t preferred) {
    for (int32_t i = 0; i < count; ++i)
        if (offered[i] == preferred) return preferred;
    return offered[0];
}

// Rounds the samples of one component up to whole bytes, multiplies by the components, then pads
// the row to a multiple of 4. RGB 5 pixels wide: (8 * 5 + 7) / 8 = 5, times 3 is 15, padded to 16.
// One-bit indexed 10 wide: 2 bytes, padded to 4.
int64_t RowBytesFor(int64_t width, int64_t componentBits, int64_t components) {
    return ((componentBits * width + 7) / 8 * components + 3) / 4 * 4;
}

}  // namespace

Image ToRGB(const Image& image) {
    if (image.kind != kPixelIndexed) return image;
    Image rgb = image;
    rgb.kind = kPixelRGB;
    rgb.components = 3;
    rgb.componentBits = 8;
    // rowBytes() works from the fields set just above, so they must change before the buffer is
    // sized.
    rgb.pixels.assign(rgb.rowBytes() * static_cast<size_t>(image.height), 0);
    const int32_t bits = image.componentBits;
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* in = image.row(y);
        uint8_t* out = rgb.pixels.data() + static_cast<size_t>(y) * rgb.rowBytes();
        for (int32_t x = 0; x < image.width; ++x) {
            int64_t bit = int64_t{x} * bits;
            // The leftmost pixel sits in the highest bits of a byte. With 4 bits, x = 3 starts at
            // bit 12: byte 1, shift 8 - 4 - 4 = 0, the low half. Depths of 1, 2, 4 and 8 never
            // straddle two bytes, so one byte is enough.
            unsigned index = (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            std::memcpy(out + 3 * x, &image.palette[3 * index], 3);
        }
    }
    return rgb;
}

// The facet ties the operations table to this object, which is how From() finds it again. A given
// target is borrowed, not owned, and must outlive the receptor's use of it.
PixelReceptorHost::PixelReceptorHost(Environment& env, ReceptorPlan plan, Image* target)
    : HostObjectBase(env, "PixelReceptor"),
      facet_{{&kReceptorOps}, this},
      plan_(plan),
      image_(target != nullptr ? target : &ownImage_) {
    env.ledger().HeldByHost(id_);
}

// Tells whether the plan wants this call to fail, and if so also ends the protocol, so the caller
// only has to return failCode.
bool PixelReceptorHost::Fails(ReceptorCall call) {
    if (plan_.failAt != call) return false;
    // putCalls_ already includes the current call, which is why failAtRow counts from 1.
    if (call == ReceptorCall::kPutRow && putCalls_ != plan_.failAtRow) return false;
    phase_ = Phase::kFailed;
    return true;
}

// Gate at the top of each protocol method. A call in the wrong phase is recorded and refused but
// leaves the phase alone, so the producer can still go on with the right call.
bool PixelReceptorHost::InPhase(Phase wanted, const char* call) {
    if (!CheckAlive(call)) return false;
    if (phase_ == wanted) return true;
    // Indexed by the numeric value of Phase, so the names must follow the order of that enum.
    static const char* const kPhaseNames[] = {"before NegotiateFormat", "before BeginImage", "during the rows",
                                              "after EndImage", "after the receptor failed a call"};
    env_.ledger().Misuse(id_, std::string(call) + " called " + kPhaseNames[static_cast<int>(phase_)]);
    return false;
}

void PixelReceptorHost::ReservedCall(const char* slot) {
    env_.ledger().Misuse(id_, std::string(slot) + " called; producers never call it");
}

VekResult PixelReceptorHost::NegotiateFormat(int32_t kindCount, int32_t* kinds, int32_t sizeCount, PixelSize* sizes,
                                             int32_t reserved, int32_t orderCount, int32_t* orders) {
    if (!InPhase(Phase::kNegotiate, "NegotiateFormat")) return kErrGeneric;
    if (kindCount < 1 || sizeCount < 1 || orderCount < 1 || kinds == nullptr || sizes == nullptr ||
        orders == nullptr) {
        env_.ledger().Misuse(id_, "NegotiateFormat offered an empty list");
        phase_ = Phase::kFailed;
        return kErrGeneric;
    }
    // The offers are copied before the answers go in, because the first element of each of the
    // producer's arrays is overwritten below.
    offeredKinds_.assign(kinds, kinds + kindCount);
    offeredSizes_.assign(sizes, sizes + sizeCount);
    offeredOrders_.assign(orders, orders + orderCount);
    offeredReserved_ = reserved;
    if (Fails(ReceptorCall::kNegotiateFormat)) return plan_.failCode;

    // A planned answer wins even when it was not offered. Otherwise the preferred value is taken
    // if it is in the list, else the first one.
    agreedKind_ = plan_.answerKind.value_or(Choose(kinds, kindCount, plan_.preferKind));
    agreedOrder_ = plan_.answerOrder.value_or(Choose(orders, orderCount, plan_.preferOrder));
    agreedSize_ = plan_.answerSize.value_or(sizes[0]);
    kinds[0] = agreedKind_;
    orders[0] = agreedOrder_;
    sizes[0] = agreedSize_;
    phase_ = Phase::kBegin;
    return kVekOk;
}

// Records each mismatch without refusing the image, so one announcement can leave several entries
// in the ledger and BeginImage still carries on.
void PixelReceptorHost::CheckAnnouncement(const PixelImageInfo& info) {
    auto misuse = [&](const std::string& what) { env_.ledger().Misuse(id_, "BeginImage: " + what); };
    if (info.height != agreedSize_.height || info.width != agreedSize_.width)
        misuse("size " + std::to_string(info.width) + "x" + std::to_string(info.height) + ", want the agreed " +
               std::to_string(agreedSize_.width) + "x" + std::to_string(agreedSize_.height));
    const PixelFormatInfo& format = info.format;
    if (format.pixelKind != agreedKind_)
        misuse("kind " + std::to_string(format.pixelKind) + ", want the agreed " + std::to_string(agreedKind_));
    bool layoutOk = (format.pixelKind == kPixelRGB && format.components == 3 && format.componentBits == 8) ||
                    (format.pixelKind == kPixelRGBA && format.components == 4 && format.componentBits == 8) ||
                    (format.pixelKind == kPixelIndexed && format.components == 1 &&
                     (format.componentBits == 1 || format.componentBits == 2 || format.componentBits == 4 ||
                      format.componentBits == 8));
    if (!layoutOk)
        misuse("components " + std::to_string(format.components) + " of " + std::to_string(format.componentBits) +
               " bits do not fit the kind");
    int64_t rowBytes = RowBytesFor(info.width, format.componentBits, format.components);
    if (info.pixelRowBytes != rowBytes)
        misuse("pixelRowBytes " + std::to_string(info.pixelRowBytes) + ", want " + std::to_string(rowBytes));
    if (format.reserved != 0) misuse("reserved is not zero");
    if (info.xDpi < 1 || info.yDpi < 1) misuse("a resolution below 1");
    if (format.entryCount < 0 || format.entryCount > kPaletteSlots || format.importantCount < 0 ||
        format.importantCount > kPaletteSlots)
        misuse("palette counts out of range");
    for (int32_t i = 0; i < kPaletteSlots; ++i) {
        const PaletteEntry16& entry = format.palette[i];
        // An 8-bit value widened to 16 bits has the same byte twice: 0xABAB passes, 0xAB00 does
        // not.
        bool widened = (entry.red >> 8) == (entry.red & 0xFF) && (entry.green >> 8) == (entry.green & 0xFF) &&
                       (entry.blue >> 8) == (entry.blue & 0xFF);
        // Holds for a slot within entryCount whatever its colour, and past it only for black.
        bool unfilledBlack = i < format.entryCount || (entry.red | entry.green | entry.blue) == 0;
        if (entry.flags != 0 || !widened || !unfilledBlack) {
            misuse("palette entry " + std::to_string(i) + " is not a zero-flagged 8-bit colour (black past the count)");
            // One report is enough; a badly filled palette would otherwise add an entry for every
            // slot.
            break;
        }
    }
}

VekResult PixelReceptorHost::BeginImage(const PixelImageInfo* info) {
    if (!InPhase(Phase::kBegin, "BeginImage")) return kErrGeneric;
    if (info == nullptr) {
        env_.ledger().Misuse(id_, "BeginImage without an announcement");
        phase_ = Phase::kFailed;
        return kErrGeneric;
    }
    // Copied because PutRow and EndImage measure the rows against it after this call has returned.
    // It is set before any refusal, so announced() also shows an image that was turned away.
    announced_ = *info;
    CheckAnnouncement(*info);
    if (Fails(ReceptorCall::kBeginImage)) return plan_.failCode;
    // Both sides are at most 2^31, so the product fits.
    const uint64_t pixels = uint64_t{static_cast<uint32_t>(std::max(info->width, 0))} *
                            static_cast<uint32_t>(std::max(info->height, 0));
    // A negative side counts as 0 here. 65536 x 65536 gives 2^32, over the default limit of 2^30.
    if (pixels > plan_.maxPixels) {
        refusal_ = "image of " + std::to_string(info->width) + " x " + std::to_string(info->height) +
                   " pixels is over the limit of " + std::to_string(plan_.maxPixels) + " pixels";
        phase_ = Phase::kFailed;
        return kErrOutOfMemory;
    }
    // Catches what the pixel limit cannot: an image 0 wide has 0 pixels at any height.
    if (info->height > plan_.maxImageRows) {
        refusal_ = "image of " + std::to_string(info->height) + " rows is over the limit of " +
                   std::to_string(plan_.maxImageRows) + " rows";
        phase_ = Phase::kFailed;
        return kErrOutOfMemory;
    }

    Image& image = *image_;
    image.kind = info->format.pixelKind;
    // Negative sides become 0 in the image, while the announcement keeps them. With a negative
    // height no row index is in range and EndImage can never match the row count; with height 0,
    // EndImage may follow at once.
    image.width = std::max(info->width, 0);
    image.height = std::max(info->height, 0);
    image.components = info->format.components;
    image.componentBits = info->format.componentBits;
    image.palette.assign(3 * kPaletteSlots, 0);
    for (int32_t i = 0; i < kPaletteSlots; ++i) {
        // The high byte undoes the widening: 0xABAB becomes 0xAB.
        image.palette[3 * i] = static_cast<uint8_t>(info->format.palette[i].red >> 8);
        image.palette[3 * i + 1] = static_cast<uint8_t>(info->format.palette[i].green >> 8);
        image.palette[3 * i + 2] = static_cast<uint8_t>(info->format.palette[i].blue >> 8);
    }
    uint64_t bytes = uint64_t{image.rowBytes()} * static_cast<uint64_t>(image.height);
    // The callback, when set, replaces keepPixels altogether. It runs after the size limits, so it
    // is not asked about an image they refused.
    keepPixels_ = plan_.keepPixelsFor ? plan_.keepPixelsFor(*info, agreedOrder_) : plan_.keepPixels;
    if (!keepPixels_) {
        image.pixels.clear();
    } else if (bytes > plan_.maxImageBytes || bytes > SIZE_MAX) {
        phase_ = Phase::kFailed;
        return kErrOutOfMemory;
    } else {
        try {
            // A failed allocation becomes an error code here rather than an exception leaving
            // through the producer's call. A reused target keeps its earlier bytes until the new
            // rows overwrite them.
            image.pixels.resize(static_cast<size_t>(bytes));
        } catch (const std::bad_alloc&) {
            phase_ = Phase::kFailed;
            return kErrOutOfMemory;
        }
    }
    // For 3 rows bottom-up the expected indices run 2, 1, 0; top-down they run 0, 1, 2.
    rowStep_ = agreedOrder_ == kRowsBottomUp ? -1 : 1;
    nextRow_ = agreedOrder_ == kRowsBottomUp ? info->height - 1 : 0;
    phase_ = Phase::kRows;
    return kVekOk;
}

VekResult PixelReceptorHost::PutRow(int32_t rowIndex, const uint8_t* pixels, int32_t byteCount) {
    if (!InPhase(Phase::kRows, "PutRow")) return kErrGeneric;
    ++putCalls_;
    if (rowIndices_.size() < 4096) rowIndices_.push_back(rowIndex);
    const PixelImageInfo& info = *announced_;
    // The range test matters even when the index is the expected one: after the last row nextRow_
    // is -1 or the height, and a producer sending one row too many would match it.
    if (rowIndex != nextRow_ || rowIndex < 0 || rowIndex >= info.height) {
        env_.ledger().Misuse(id_, "PutRow index " + std::to_string(rowIndex) + ", want " + std::to_string(nextRow_) +
                                      " of " + std::to_string(info.height) + " rows");
        phase_ = Phase::kFailed;
        return kErrGeneric;
    }
    if (pixels == nullptr || byteCount != info.pixelRowBytes) {
        env_.ledger().Misuse(id_, "PutRow of " + std::to_string(byteCount) + " bytes, want " +
                                      std::to_string(info.pixelRowBytes));
        phase_ = Phase::kFailed;
        return kErrGeneric;
    }
    const Image& image = *image_;
    const size_t pixelBytes = image.rowBytes();
    const int64_t usedBits = int64_t{image.componentBits} * image.components * image.width;
    bool paddingZero = std::all_of(pixels + pixelBytes, pixels + byteCount, [](uint8_t b) { return b == 0; });
    // Unused low bits of the last pixel byte count as padding too. One-bit indexed 10 wide uses 10
    // bits, 10 % 8 = 2, so the mask 0xFF >> 2 = 0x3F covers the last six bits. A row 0 wide has no
    // used bits and skips the lookup.
    if (usedBits % 8 != 0 && (pixels[pixelBytes - 1] & (0xFFu >> (usedBits % 8))) != 0) paddingZero = false;
    if (!paddingZero) env_.ledger().Misuse(id_, "PutRow " + std::to_string(rowIndex) + " has padding that is not zero");

    // From here to the count below a row can still be turned down by the plan, a stop or takeRow;
    // such a row is in putCalls_ and rowIndices_ but not in rowsReceived_.
    if (Fails(ReceptorCall::kPutRow)) return plan_.failCode;
    if (plan_.stopRequested && plan_.stopRequested()) {
        phase_ = Phase::kFailed;
        return kErrCancelled;
    }
    // Placed by index rather than by arrival, so the image comes out top-down in either order, and
    // without the row's padding.
    if (keepPixels_ && pixelBytes != 0)
        std::memcpy(image_->pixels.data() + static_cast<size_t>(rowIndex) * pixelBytes, pixels, pixelBytes);
    if (plan_.takeRow && !plan_.takeRow(rowIndex, pixels)) {
        phase_ = Phase::kFailed;
        return kErrGeneric;
    }
    nextRow_ += rowStep_;
    ++rowsReceived_;
    // Told only after the count has gone up, so the reports run from 1 to the height.
    if (plan_.onRow) plan_.onRow(rowsReceived_, announced_->height);
    return kVekOk;
}

VekResult PixelReceptorHost::EndImage() {
    if (!InPhase(Phase::kRows, "EndImage")) return kErrGeneric;
    if (rowsReceived_ != announced_->height) {
        env_.ledger().Misuse(id_, "EndImage after " + std::to_string(rowsReceived_) + " of " +
                                      std::to_string(announced_->height) + " rows");
        phase_ = Phase::kFailed;
        return kErrGeneric;
    }
    // A planned failure comes before ended_ is set, so ended() is true only for an image that was
    // accepted whole.
    if (Fails(ReceptorCall::kEndImage)) return plan_.failCode;
    ended_ = true;
    phase_ = Phase::kEnded;
    return kVekOk;
}

}  // namespace refhost
