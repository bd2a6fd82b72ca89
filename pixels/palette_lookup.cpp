#include "pixels/palette_lookup.h"

#include "pixels/row_kernels.h"

#include <cstring>

namespace bmp {
namespace {

// Bytes of one group entry: the group's pixels rounded up to a whole copy.
constexpr uint32_t StrideFor(uint32_t bits) { return bits == 4 ? 8 : bits == 2 ? 16 : 24; }

}  // namespace

PaletteLookup::PaletteLookup(const PixelFormatInfo& format, uint32_t bitsPerPixel) : bits_(bitsPerPixel) {
    for (uint32_t i = 0; i < 256; ++i) {
        const PaletteEntry16& entry = format.palette[i];
        colours_[i] = uint32_t{static_cast<uint8_t>(entry.red >> 8)} |
                      (uint32_t{static_cast<uint8_t>(entry.green >> 8)} << 8) |
                      (uint32_t{static_cast<uint8_t>(entry.blue >> 8)} << 16);
    }
    if (bits_ == 8) return;
    const uint32_t stride = StrideFor(bits_);
    groups_.assign(256 * stride, 0);
    const uint32_t perByte = 8 / bits_, mask = (1u << bits_) - 1;
    for (uint32_t b = 0; b < 256; ++b) {
        uint8_t* entry = groups_.data() + b * stride;
        for (uint32_t k = 0; k < perByte; ++k) {
            const uint32_t colour = colours_[(b >> (8 - bits_ * (k + 1))) & mask];
            for (uint32_t c = 0; c < 3; ++c) entry[3 * k + c] = static_cast<uint8_t>(colour >> (8 * c));
        }
    }
}

namespace {

// Whole source bytes with a copy of the full entry while it stays inside the
// row's output (the next group overwrites what lies past this one), then the
// exact bytes. Constant sizes, so that every copy is a few plain moves.
template <uint32_t bits>
void ExpandGroups(uint8_t* dst, const uint8_t* src, uint32_t count, const uint8_t* groups) {
    constexpr uint32_t kPerByte = 8 / bits, kGroupBytes = 3 * kPerByte, kStride = StrideFor(bits);
    const uint32_t whole = count / kPerByte;
    const uint64_t outBytes = uint64_t{count} * 3;
    uint32_t i = 0;
    for (; i < whole && uint64_t{i} * kGroupBytes + kStride <= outBytes; ++i)
        std::memcpy(dst + size_t{i} * kGroupBytes, groups + size_t{src[i]} * kStride, kStride);
    for (; i < whole; ++i) std::memcpy(dst + size_t{i} * kGroupBytes, groups + size_t{src[i]} * kStride, kGroupBytes);
    const uint32_t rest = count % kPerByte;
    if (rest != 0) std::memcpy(dst + size_t{whole} * kGroupBytes, groups + size_t{src[whole]} * kStride, 3 * rest);
}

}  // namespace

void PaletteLookup::Expand(uint8_t* dst, const uint8_t* src, uint32_t count) const {
    switch (bits_) {
        case 8:
            FastKernels().expand8(dst, src, count, colours_);
            break;
        case 4:
            ExpandGroups<4>(dst, src, count, groups_.data());
            break;
        case 2:
            ExpandGroups<2>(dst, src, count, groups_.data());
            break;
        default:
            ExpandGroups<1>(dst, src, count, groups_.data());
            break;
    }
}

}  // namespace bmp
