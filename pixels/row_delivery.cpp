#include "pixels/row_delivery.h"

#include "pixels/row_converters.h"
#include "pixels/row_kernels.h"

#include <cstring>

namespace bmp {

RowDelivery::RowDelivery(IVekReceptorPixels* receptor, const PixelImageInfo& info, const StoredPixels& stored,
                         int32_t rowOrder)
    : receptor_(receptor),
      info_(info),
      stored_(stored),
      nextIndex_(rowOrder == kRowsTopDown ? 0 : info.height - 1),
      step_(rowOrder == kRowsTopDown ? 1 : -1),
      asStored_(info.format.pixelKind == kPixelIndexed &&
                uint64_t{static_cast<uint32_t>(info.width)} * stored.bitsPerPixel ==
                    uint64_t{8} * static_cast<uint32_t>(info.pixelRowBytes)) {}

namespace {

// Where a stored row copied out for clearing starts: 32 bytes on from the
// stored row modulo 64, so that this copy never falls into memcpy's slow
// distances, and a stored row at the start of a line is delivered 32 bytes
// into one, as every row converted here is (see PlacedBytes).
constexpr uintptr_t kCopyAlign = 64;
constexpr uintptr_t kCopyShift = 32;

// Whether the bits of the last byte past the pixels and the padding bytes
// after it are all zero: then the stored row is a delivered row as it is.
bool PaddingClear(const uint8_t* row, uint64_t pixelBits, size_t rowBytes) {
    const size_t bytes = static_cast<size_t>((pixelBits + 7) / 8);
    if (pixelBits % 8 != 0 && (row[bytes - 1] & (0xFFu >> (pixelBits % 8))) != 0) return false;
    for (size_t i = bytes; i < rowBytes; ++i)
        if (row[i] != 0) return false;
    return true;
}

}  // namespace

VekResult RowDelivery::Deliver(const uint8_t* storedRow) { return DeliverRows(storedRow, 1, 0); }

VekResult RowDelivery::DeliverRows(const uint8_t* first, uint32_t count, size_t stride) {
    if (!asStored_) {
        for (uint32_t k = 0; k < count; ++k) {
            const VekResult result = Convert(first + k * stride);
            if (result != kVekOk) return result;
        }
        return kVekOk;
    }
    // In locals, which the receptor's calls cannot be taken to change: a row
    // handed on as stored costs its call and little else.
    IVekReceptorPixels* const receptor = receptor_;
    const int32_t bytes = info_.pixelRowBytes, step = step_;
    int32_t index = nextIndex_;
    VekResult result = kVekOk;
    uint32_t done = 0;
    for (const uint8_t* row = first; done < count && result == kVekOk; ++done, row += stride, index += step)
        result = receptor->ops->PutRow(receptor, index, row, bytes);
    if (done > 0) last_ = first + (done - 1) * stride;
    nextIndex_ = index;
    delivered_ += static_cast<int32_t>(done);
    return result;
}

VekResult RowDelivery::Convert(const uint8_t* storedRow) {
    const size_t rowBytes = static_cast<size_t>(info_.pixelRowBytes);
    const uint32_t width = static_cast<uint32_t>(info_.width);
    const bool indexed = info_.format.pixelKind == kPixelIndexed;
    // The stored indices as they are, without whatever the file keeps in the
    // bits and bytes past the last pixel: in place where that is nothing,
    // else copied and cleared.
    const uint64_t bits = uint64_t{width} * stored_.bitsPerPixel;
    if (indexed && PaddingClear(storedRow, bits, rowBytes)) return Put(storedRow);
    if (row_.empty()) row_.resize(rowBytes + kCopyAlign);
    row_.MoveOn();  // the receptor copies from here: see PlacedBytes
    uint8_t* out = row_.data();
    if (indexed) {
        out += (reinterpret_cast<uintptr_t>(storedRow) + kCopyShift - reinterpret_cast<uintptr_t>(out)) % kCopyAlign;
        const size_t bytes = static_cast<size_t>((bits + 7) / 8);
        std::memcpy(out, storedRow, bytes);
        if (bits % 8 != 0) out[bytes - 1] &= static_cast<uint8_t>(0xFF00u >> (bits % 8));
        std::memset(out + bytes, 0, rowBytes - bytes);
        return Put(out);
    }
    // The row's place moved: what an earlier row left past the pixels goes
    // (RGBA rows have no bytes past them, and skip the call).
    const size_t pixelBytes = size_t{width} * static_cast<size_t>(info_.format.components);
    if (rowBytes != pixelBytes) std::memset(out + pixelBytes, 0, rowBytes - pixelBytes);
    if (stored_.bitsPerPixel <= 8) {
        PaletteColours();
        palette_->Expand(out, storedRow, width);
        return Put(out);
    }
    switch (stored_.bitsPerPixel) {
        case 16:
            if (info_.format.pixelKind == kPixelRGBA)
                UnpackMasked16ToRGBA(out, storedRow, width, stored_.redMask, stored_.greenMask, stored_.blueMask,
                                     stored_.alphaMask);
            else
                UnpackMasked16ToRGB(out, storedRow, width, stored_.redMask, stored_.greenMask, stored_.blueMask);
            break;
        case 24:
            if (info_.format.pixelKind == kPixelRGBA)
                FastKernels().swapRedBlueTo32(out, storedRow, width);
            else
                SwapRedBlue24(out, storedRow, width);
            break;
        default:
            if (info_.format.pixelKind == kPixelRGBA)
                UnpackMasked32ToRGBA(out, storedRow, width, stored_.redMask, stored_.greenMask, stored_.blueMask,
                                     stored_.alphaMask);
            else
                UnpackMasked32ToRGB(out, storedRow, width, stored_.redMask, stored_.greenMask, stored_.blueMask);
            break;
    }
    return Put(out);
}

VekResult RowDelivery::DeliverAgain() {
    if (last_ == nullptr) return kErrGeneric;  // nothing delivered yet
    return Put(last_);
}

VekResult RowDelivery::DeliverFinished(const uint8_t* row) { return Put(row); }

const PaletteTable& RowDelivery::PaletteColours() {
    if (!palette_) palette_ = std::make_unique<PaletteLookup>(info_.format, stored_.bitsPerPixel, info_.format.pixelKind);
    return palette_->table();
}

VekResult RowDelivery::Put(const uint8_t* row) {
    last_ = row;
    VekResult result = receptor_->ops->PutRow(receptor_, nextIndex_, row, info_.pixelRowBytes);
    nextIndex_ += step_;
    ++delivered_;
    return result;
}

}  // namespace bmp
