// Stored BMP rows are padded to a multiple of four bytes.
#pragma once

#include <cstdint>

namespace bmp {

// Bytes that follow `bytes` of pixel data up to the next multiple of four.
constexpr uint32_t RowPadding(uint64_t bytes) { return static_cast<uint32_t>((0u - bytes) & 3u); }

}  // namespace bmp
