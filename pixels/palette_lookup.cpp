#include "pixels/palette_lookup.h"

#include "pixels/row_kernels.h"

#include <cstring>

namespace bmp {
namespace {

// Bytes of one group entry: the group's pixels, for RGB rounded up to a
// whole copy of 8, 16 or 24 bytes.
constexpr uint32_t StrideFor(uint32_t bits, uint32_t pixelBytes) {
    return pixelBytes == 4 ? 32 / bits : bits == 4 ? 8 : bits == 2 ? 16 : 24;
}

}  // namespace

PaletteLookup::PaletteLookup(const PixelFormatInfo& format, uint32_t bitsPerPixel, int32_t kind)
    : bits_(bitsPerPixel), pixelBytes_(kind == kPixelRGBA ? 4 : 3) {
    const uint32_t alpha = pixelBytes_ == 4 ? 0xFF000000u : 0;
    uint32_t colours[256];
    for (uint32_t i = 0; i < 256; ++i) {
        const PaletteEntry16& entry = format.palette[i];
        colours[i] = uint32_t{static_cast<uint8_t>(entry.red >> 8)} |
                      (uint32_t{static_cast<uint8_t>(entry.green >> 8)} << 8) |
                      (uint32_t{static_cast<uint8_t>(entry.blue >> 8)} << 16) | alpha;
    }
    table_.Set(colours);
    if (bits_ == 8 || FastKernels().expandPacked != nullptr) return;
    stride_ = StrideFor(bits_, pixelBytes_);
    groups_.assign(size_t{256} * stride_, 0);
    // The pixels of each 4-bit half of a source byte, then every byte's
    // entry as its high half's pixels followed by its low half's.
    const uint32_t perHalf = 4 / bits_, mask = (1u << bits_) - 1, halfBytes = perHalf * pixelBytes_;
    uint8_t halves[16][16];  // at most 4 pixels of 4 bytes
    for (uint32_t h = 0; h < 16; ++h) {
        for (uint32_t k = 0; k < perHalf; ++k) {
            const uint32_t colour = colours[(h >> (4 - bits_ * (k + 1))) & mask];
            for (uint32_t c = 0; c < pixelBytes_; ++c)
                halves[h][pixelBytes_ * k + c] = static_cast<uint8_t>(colour >> (8 * c));
        }
    }
    for (uint32_t b = 0; b < 256; ++b) {
        uint8_t* entry = groups_.data() + size_t{b} * stride_;
        std::memcpy(entry, halves[b >> 4], halfBytes);
        std::memcpy(entry + halfBytes, halves[b & 15], halfBytes);
    }
}

namespace {

// Whole source bytes with a copy of the full entry while it stays inside the
// row's output (the next group overwrites what lies past this one), then the
// exact bytes. Constant sizes, so that every copy is a few plain moves.
template <uint32_t bits, uint32_t pixelBytes>
void ExpandGroups(uint8_t* dst, const uint8_t* src, uint32_t count, const uint8_t* groups) {
    constexpr uint32_t kPerByte = 8 / bits, kGroupBytes = pixelBytes * kPerByte;
    constexpr uint32_t kStride = StrideFor(bits, pixelBytes);
    const uint32_t whole = count / kPerByte;
    const uint64_t outBytes = uint64_t{count} * pixelBytes;
    uint32_t i = 0;
    // Two entries a step, both loaded before either is stored, so that no
    // load waits behind a store (the processor's guess of which loads
    // depend on which stores otherwise varies with where the loop lies).
    for (; i + 1 < whole && uint64_t{i + 1} * kGroupBytes + kStride <= outBytes; i += 2) {
        uint8_t first[kStride], second[kStride];
        std::memcpy(first, groups + size_t{src[i]} * kStride, kStride);
        std::memcpy(second, groups + size_t{src[i + 1]} * kStride, kStride);
        std::memcpy(dst + size_t{i} * kGroupBytes, first, kStride);
        std::memcpy(dst + size_t{i + 1} * kGroupBytes, second, kStride);
    }
    for (; i < whole && uint64_t{i} * kGroupBytes + kStride <= outBytes; ++i)
        std::memcpy(dst + size_t{i} * kGroupBytes, groups + size_t{src[i]} * kStride, kStride);
    for (; i < whole; ++i) std::memcpy(dst + size_t{i} * kGroupBytes, groups + size_t{src[i]} * kStride, kGroupBytes);
    const uint32_t rest = count % kPerByte;
    if (rest != 0)
        std::memcpy(dst + size_t{whole} * kGroupBytes, groups + size_t{src[whole]} * kStride, pixelBytes * rest);
}

template <uint32_t pixelBytes>
void ExpandPacked(uint32_t bits, uint8_t* dst, const uint8_t* src, uint32_t count, const uint8_t* groups) {
    switch (bits) {
        case 4:
            ExpandGroups<4, pixelBytes>(dst, src, count, groups);
            break;
        case 2:
            ExpandGroups<2, pixelBytes>(dst, src, count, groups);
            break;
        default:
            ExpandGroups<1, pixelBytes>(dst, src, count, groups);
            break;
    }
}

}  // namespace

void PaletteLookup::Expand(uint8_t* dst, const uint8_t* src, uint32_t count) const {
    const RowKernels& kernels = FastKernels();
    if (bits_ == 8) {
        if (pixelBytes_ == 4) kernels.expand8To32(dst, src, count, table_);
        else kernels.expand8(dst, src, count, table_);
    } else if (kernels.expandPacked != nullptr) {
        if (pixelBytes_ == 4) kernels.expandPackedTo32(dst, src, count, bits_, table_);
        else kernels.expandPacked(dst, src, count, bits_, table_);
    } else if (pixelBytes_ == 4) {
        ExpandPacked<4>(bits_, dst, src, count, groups_.data());
    } else {
        ExpandPacked<3>(bits_, dst, src, count, groups_.data());
    }
}

}  // namespace bmp
