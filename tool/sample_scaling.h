// Turning a PNG's samples into the tool's 8-bit ones: 16-bit samples are
// rounded to 8 bits, and samples that a file says are linear light are
// encoded with the sRGB curve, as the rest of the tool's images are. Alpha
// is always a plain fraction: it is only rounded.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tool {

// A gAMA of 1.0 (held as 100000) with no sRGB or iCCP chunk beside it says
// the samples are linear light.
bool IsLinearGamma(uint32_t gammaTimes100000);

// 8-bit colour samples, for every 8-bit value (identity unless linear).
std::array<uint8_t, 256> ColourTable8(bool linear);
// 16-bit colour samples rounded to 8 bits, for every 16-bit value.
std::vector<uint8_t> ColourTable16(bool linear);
// A 16-bit alpha sample rounded to 8 bits.
inline uint8_t Alpha16To8(uint32_t value) { return static_cast<uint8_t>((value + 128) / 257); }

}  // namespace tool
