// Converters that the writer and the reader share for 24-bit and 16-bit rows,
// by the fastest kernels the processor runs.
#include "pixels/row_converters.h"
#include "pixels/row_kernels.h"

namespace bmp {

void SwapRedBlue24(uint8_t* dst, const uint8_t* src, uint32_t count) { FastKernels().swapRedBlue24(dst, src, count); }

void PackRGB555(uint8_t* dst, const uint8_t* src, uint32_t count) { FastKernels().packRgb555(dst, src, count); }

}  // namespace bmp
