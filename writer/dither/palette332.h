// The fixed 3-3-2 palette: index bits rrrgggbb. Red and green have eight
// levels (0, 36, 73, 109, 146, 182, 219, 255), blue four (0, 85, 170, 255);
// the dither quantises to exactly these levels.
#pragma once

#include <cstdint>

namespace bmp {

constexpr uint8_t Level3(uint32_t v) { return static_cast<uint8_t>((v << 5) | (v << 2) | (v >> 1)); }
constexpr uint8_t Level2(uint32_t v) { return static_cast<uint8_t>(v * 85u); }

constexpr uint8_t Red332(uint32_t index) { return Level3((index >> 5) & 7u); }
constexpr uint8_t Green332(uint32_t index) { return Level3((index >> 2) & 7u); }
constexpr uint8_t Blue332(uint32_t index) { return Level2(index & 3u); }

}  // namespace bmp
