/*
 * Checks a sequence of callbacks against a small state machine and stores the delivered rows as
 * the image the caller asked for. The functions in the ops table find the ArrayReceptor behind the
 * interface pointer and forward to its methods. Negotiate settles kind, size and row order, Begin
 * holds the announcement to them and allocates, Put stores one row, and End completes the palette.
 * phase_ enforces that order, and a refusal moves it to kFailed, which none of the four accepts.
 */
#include "array_receptor.h"

#include <algorithm>
#include <cstring>

namespace pybmp {
namespace {

ArrayReceptor* From(IVekReceptorPixels* self) { return refhost::ImplOf<ArrayReceptor>(self); }

// The two reserved slots: producers never call them.
VekResult VEK_CALL Reserved(IVekReceptorPixels*, int32_t) { return kErrGeneric; }
// The unnamed argument between the sizes and the order count is dropped; ArraySource passes 0
// there.
VekResult VEK_CALL Negotiate(IVekReceptorPixels* self, int32_t kindCount, int32_t* kinds, int32_t sizeCount,
                             PixelSize* sizes, int32_t, int32_t orderCount, int32_t* orders) {
    return From(self)->Negotiate(kindCount, kinds, sizeCount, sizes, orderCount, orders);
}
VekResult VEK_CALL Begin(IVekReceptorPixels* self, const PixelImageInfo* info) { return From(self)->Begin(info); }
VekResult VEK_CALL Put(IVekReceptorPixels* self, int32_t rowIndex, const uint8_t* pixels, int32_t byteCount) {
    return From(self)->Put(rowIndex, pixels, byteCount);
}
VekResult VEK_CALL End(IVekReceptorPixels* self) { return From(self)->End(); }

// Filled by position, so the entries must stay in the order of the interface's slots. The facet
// built in the constructor pairs this table with `this`, which is how From gets back to the
// object.
const IVekReceptorPixelsOps kArrayReceptorOps = {
    REFHOST_UNKNOWN_SLOTS(IVekReceptorPixels), &Reserved, &Reserved, &Negotiate, &Begin, &Put, &End,
};

bool Offered(const int32_t* kinds, int32_t count, int32_t kind) {
    return std::find(kinds, kinds + count, kind) != kinds + count;
}

}  // namespace

ArrayReceptor::ArrayReceptor(refhost::Environment& env, Want want, uint64_t maxPixels)
    : HostObjectBase(env, "ArrayReceptor"), facet_{{&kArrayReceptorOps}, this}, want_(want), maxPixels_(maxPixels) {}

VekResult ArrayReceptor::Refuse(VekResult code, std::string reason) {
    phase_ = Phase::kFailed;
    // The first reason is kept: later calls fail as well once the phase is kFailed, and their
    // complaints would hide the cause.
    if (refusal_.empty()) refusal_ = std::move(reason);
    return code;
}

VekResult ArrayReceptor::Negotiate(int32_t kindCount, int32_t* kinds, int32_t sizeCount, const PixelSize* sizes,
                                   int32_t orderCount, const int32_t* orders) {
    if (phase_ != Phase::kNegotiate || kindCount < 1 || sizeCount < 1 || orderCount < 1 || kinds == nullptr ||
        sizes == nullptr || orders == nullptr)
        return Refuse(kErrGeneric, "the module broke the receptor protocol: a bad NegotiateFormat");
    // Stored before the choice below, so that offeredKinds() and offeredSize() still answer after
    // kOfferOnly has refused.
    offeredKinds_.assign(kinds, kinds + kindCount);
    size_ = sizes[0];
    int32_t kind = kinds[0];
    switch (want_) {
        case Want::kOfferOnly: return Refuse(kErrGeneric, "only the offer was wanted");
        case Want::kAuto: break;
        case Want::kRgb: kind = kPixelRGB; break;
        // RGBA when offered; otherwise RGB, to which the alpha is added here.
        case Want::kRgba: kind = Offered(kinds, kindCount, kPixelRGBA) ? kPixelRGBA : kPixelRGB; break;
        case Want::kIndexed: kind = kPixelIndexed; break;
    }
    // Only kIndexed or kRgb can miss here: kAuto takes the first offer, and kRgba falls back to
    // RGB, so an offer without RGB would fail for it too, with this same message.
    if (!Offered(kinds, kindCount, kind))
        return Refuse(kErrGeneric, "the image has no palette: read it as rgb or rgba");
    // The answer goes back through the caller's own array, in its first element. The first size
    // and the first order are accepted as offered, so those arrays stay unchanged.
    kinds[0] = kind;
    kind_ = kind;
    order_ = orders[0];
    phase_ = Phase::kBegin;
    return kVekOk;
}

VekResult ArrayReceptor::Begin(const PixelImageInfo* info) {
    if (phase_ != Phase::kBegin || info == nullptr)
        return Refuse(kErrGeneric, "the module broke the receptor protocol: BeginImage out of turn");
    const PixelFormatInfo& format = info->format;
    // Indices may come packed at 1, 2, 4 or 8 bits with one component; colours must have 8 bits
    // and the component count of the agreed kind. StoreRow relies on this for its shifts and
    // copies.
    const bool layoutOk = format.pixelKind == kind_ &&
                          (kind_ == kPixelIndexed ? format.components == 1 &&
                                                        (format.componentBits == 1 || format.componentBits == 2 ||
                                                         format.componentBits == 4 || format.componentBits == 8)
                                                  : format.componentBits == 8 &&
                                                        format.components == (kind_ == kPixelRGBA ? 4 : 3));
    if (!layoutOk || info->width != size_.width || info->height != size_.height || info->width < 0 ||
        info->height < 0)
        return Refuse(kErrGeneric, "the module broke the receptor protocol: an announcement unlike the agreement");

    DecodedImage& image = image_;
    image.width = info->width;
    image.height = info->height;
    image.xDpi = info->xDpi;
    image.yDpi = info->yDpi;
    // RGB gets 4 channels when RGBA was wanted, so the array's rows can be wider than the
    // delivered ones.
    image.channels = kind_ == kPixelIndexed ? 1 : (kind_ == kPixelRGB && want_ != Want::kRgba) ? 3 : 4;
    indexBits_ = format.componentBits;
    // Packed bits round up to whole bytes: 10 one-bit indices need (10 + 7) / 8 = 2 bytes, while 5
    // RGB pixels need 5 * 3 = 15. Padding is not counted, so rows may be longer than this.
    deliveredBytes_ = (static_cast<size_t>(image.width) * static_cast<size_t>(format.componentBits) + 7) / 8 *
                      static_cast<size_t>(format.components);
    if (info->pixelRowBytes < 0 || static_cast<size_t>(info->pixelRowBytes) < deliveredBytes_)
        return Refuse(kErrGeneric, "the module broke the receptor protocol: rows shorter than their pixels");

    // Both sides are at most 2^24 (the reader refuses more), so the product fits.
    const uint64_t pixels = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
    if (pixels > maxPixels_)
        return Refuse(kErrOutOfMemory, "the image is " + std::to_string(image.width) + " x " +
                                           std::to_string(image.height) + " pixels, more than the limit of " +
                                           std::to_string(maxPixels_));
    const uint64_t bytes = pixels * static_cast<uint64_t>(image.channels);
    // Matters where size_t has 32 bits: the byte count is computed in 64 bits and has to fit
    // before the cast below.
    if (bytes > SIZE_MAX) return Refuse(kErrOutOfMemory, "the image does not fit in memory");
    image.pixels = PixelMemory::Allocate(static_cast<size_t>(bytes));
    if (!image.pixels) return Refuse(kErrOutOfMemory, "out of memory for the image");

    if (kind_ == kPixelIndexed) {
        // Every entry the file fills, and past them every entry an index names
        // (black, as the reader delivers unfilled slots).
        const int32_t entries = std::clamp(format.entryCount, 0, int32_t{kPaletteSlots});
        image.palette.resize(3 * static_cast<size_t>(entries));
        for (int32_t i = 0; i < entries; ++i) {
            // Palette components arrive with 16 bits, and the high byte is the 8-bit value: 0xFFFF
            // gives 255.
            image.palette[3 * i] = static_cast<uint8_t>(format.palette[i].red >> 8);
            image.palette[3 * i + 1] = static_cast<uint8_t>(format.palette[i].green >> 8);
            image.palette[3 * i + 2] = static_cast<uint8_t>(format.palette[i].blue >> 8);
        }
        // With fewer entries than the index width can name, the rows are searched for the highest
        // index used. A 4-bit image with 10 entries is searched, one with 16 is not.
        findHighest_ = entries < (1 << indexBits_);
    }
    nextRow_ = order_ == kRowsBottomUp ? image.height - 1 : 0;
    rowsLeft_ = image.height;
    phase_ = Phase::kRows;
    return kVekOk;
}

void ArrayReceptor::StoreRow(uint8_t* out, const uint8_t* in) {
    const size_t width = static_cast<size_t>(image_.width);
    if (kind_ == kPixelIndexed) {
        if (indexBits_ == 8) {
            std::memcpy(out, in, width);
        } else {
            const unsigned bits = static_cast<unsigned>(indexBits_);
            const unsigned mask = (1u << bits) - 1;
            for (size_t x = 0; x < width; ++x) {
                const size_t bit = x * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 starts at bit 4,
                // so the shift is 8 - 4 - 4 = 0 and the low half of the byte is taken.
                out[x] = static_cast<uint8_t>((in[bit / 8] >> (8 - bits - bit % 8)) & mask);
            }
        }
        if (findHighest_) {
            unsigned highest = highest_;
            for (size_t x = 0; x < width; ++x) highest = std::max<unsigned>(highest, out[x]);
            highest_ = highest;
        }
        return;
    }
    if (kind_ == kPixelRGB && image_.channels == 4) {
        for (size_t x = 0; x < width; ++x) {
            std::memcpy(out + 4 * x, in + 3 * x, 3);
            out[4 * x + 3] = 255;
        }
        // The added alpha is 255, so the flag holds without looking at the pixels.
        image_.anyAlpha = true;
        return;
    }
    std::memcpy(out, in, image_.rowBytes());
    if (kind_ == kPixelRGBA && !image_.anyAlpha) {
        // The search stops at the first alpha that is not zero, and the test above spares later
        // rows the search.
        for (size_t x = 0; x < width && !image_.anyAlpha; ++x) image_.anyAlpha = out[4 * x + 3] != 0;
    }
}

VekResult ArrayReceptor::Put(int32_t rowIndex, const uint8_t* pixels, int32_t byteCount) {
    if (phase_ != Phase::kRows || rowsLeft_ == 0)
        return Refuse(kErrGeneric, "the module broke the receptor protocol: a row out of turn");
    // Demanding exactly the next row keeps the offset below inside the allocation and rules out
    // gaps and repeats. A row longer than its pixels is accepted, and the excess is ignored.
    if (rowIndex != nextRow_ || pixels == nullptr || byteCount < 0 ||
        static_cast<size_t>(byteCount) < deliveredBytes_)
        return Refuse(kErrGeneric, "the module broke the receptor protocol: row " + std::to_string(rowIndex) +
                                       " where row " + std::to_string(nextRow_) + " was due, or short");
    StoreRow(image_.pixels.get() + static_cast<size_t>(rowIndex) * image_.rowBytes(), pixels);
    nextRow_ += order_ == kRowsBottomUp ? -1 : 1;
    --rowsLeft_;
    return kVekOk;
}

VekResult ArrayReceptor::End() {
    if (phase_ != Phase::kRows || rowsLeft_ != 0)
        return Refuse(kErrGeneric, "the module broke the receptor protocol: EndImage before the last row");
    // Black entries are appended up to the highest index seen. With 10 entries and a highest index
    // of 12, the palette grows from 30 to 39 bytes. highest_ stays 0 when no search was needed, so
    // a full palette is left alone.
    if (kind_ == kPixelIndexed && image_.palette.size() < 3 * (size_t{highest_} + 1))
        image_.palette.resize(3 * (size_t{highest_} + 1), 0);
    phase_ = Phase::kEnded;
    return kVekOk;
}

}  // namespace pybmp
