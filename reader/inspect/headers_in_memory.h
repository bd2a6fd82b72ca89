// What the module's header parser makes of a whole file in memory, for
// tools that show a file's headers and say why it is refused. Not part of
// the module: it is a library of its own, for the tool and the tests.
#pragma once

#include "reader/header_parse.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace bmp {

struct HeaderParse {
    ReadStatus status;
    BmpHeaderInfo info;
};
HeaderParse ParseBmpHeaders(const uint8_t* data, size_t size);

// The same for a file of `size` bytes read piece by piece: `readAt` fills
// up to `count` bytes from `offset` and returns how many it filled. Only
// what the parser reads is asked for, never the pixels.
using ReadAt = std::function<size_t(uint64_t offset, uint8_t* out, size_t count)>;
HeaderParse ParseBmpHeaders(const ReadAt& readAt, uint64_t size);

// "malformed", "unsupported", "too large", "truncated", ...
const char* FaultName(ReadFault fault);

}  // namespace bmp
