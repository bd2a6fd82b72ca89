/*
 * Chooses how rows are converted from the pixel kind, component bits and depth, and applies that
 * choice to one row at a time. ConvertRow has no checks of its own: the conversion must come from
 * ChooseConversion for the same image, and dst and src must be large enough for width pixels.
 * Colour rows go to the shared kernels or the dither, while index rows are handled here.
 */
#include "writer/row_conversion.h"

#include "pixels/row_converters.h"
#include "pixels/row_kernels.h"

#include <cstring>

namespace bmp {
namespace {

// Bytes 0 and 2, red and blue, trade places; green and alpha stay where they are.
constexpr ByteShuffle kRgbaToBgra = {{2, 1, 0, 3}, 4};

}  // namespace

RowConversion ChooseConversion(int32_t pixelKind, int32_t componentBits, const DepthRow& depth) {
    switch (pixelKind) {
        case kPixelRGB:
            if (componentBits != 8) return RowConversion::kRefused;
            switch (depth.bitsPerPixel) {
                case 8: return RowConversion::kRgbDither332;
                case 16: return RowConversion::kRgbTo16;
                case 24: return RowConversion::kRgbTo24;
                case 32: return RowConversion::kRgbTo32;
                default: return RowConversion::kRefused;
            }
        case kPixelRGBA:
            return (componentBits == 8 && depth.bitsPerPixel == 32) ? RowConversion::kRgbaTo32 : RowConversion::kRefused;
        case kPixelIndexed:
            // Delivered indices are stored without a colour lookup, so they need a depth that has
            // a palette.
            if (!depth.palette) return RowConversion::kRefused;
            if (componentBits == 8) return RowConversion::kIndexCopy;
            if (componentBits == 1 || componentBits == 2 || componentBits == 4) return RowConversion::kIndexUnpack;
            return RowConversion::kRefused;
        default:
            return RowConversion::kRefused;
    }
}

void UnpackIndices(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t bits) {
    // bits must divide 8 evenly, so that no index straddles two bytes; zero would divide by zero.
    const uint32_t perByte = 8 / bits;
    const uint32_t mask = (1u << bits) - 1;
    for (uint32_t i = 0; i < count; ++i) {
        // With bits 2, pixel 5 lies in src[1] as the second of four: the shift is 8 - 2 * 2 = 4,
        // and the mask 3 keeps bits 5 and 4 of that byte.
        const uint32_t shift = 8 - bits * (i % perByte + 1);
        dst[i] = static_cast<uint8_t>((src[i / perByte] >> shift) & mask);
    }
}

void ConvertRow(RowConversion conversion, uint32_t indexBits, DitherGenerator& dither, uint8_t* dst,
                const uint8_t* src, uint32_t width, int32_t rowIndex) {
    switch (conversion) {
        case RowConversion::kRgbTo24:
            SwapRedBlue24(dst, src, width);
            break;
        case RowConversion::kRgbTo32:
            FastKernels().swapRedBlueTo32(dst, src, width);
            break;
        case RowConversion::kRgbTo16:
            PackRGB555(dst, src, width);
            break;
        case RowConversion::kRgbDither332:
            DitherRow(dither, dst, src, static_cast<int32_t>(width), rowIndex);
            break;
        case RowConversion::kRgbaTo32:
            FastKernels().shuffle32(dst, src, width, kRgbaToBgra);
            break;
        case RowConversion::kIndexCopy:
            if (width != 0) std::memcpy(dst, src, width);
            break;
        case RowConversion::kIndexUnpack:
            UnpackIndices(dst, src, width, indexBits);
            break;
        // dst is left as it was.
        case RowConversion::kRefused:
            break;
    }
}

}  // namespace bmp
