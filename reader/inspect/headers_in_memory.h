// What the module's header parser makes of a whole file in memory, for
// tools that show a file's headers and say why it is refused. Not part of
// the module: it is a library of its own, for the tool and the tests.
#pragma once

#include "reader/header_parse.h"

#include <cstddef>
#include <cstdint>

namespace bmp {

struct HeaderParse {
    ReadStatus status;
    BmpHeaderInfo info;
};
HeaderParse ParseBmpHeaders(const uint8_t* data, size_t size);

// "malformed", "unsupported", "too large", "truncated", ...
const char* FaultName(ReadFault fault);

}  // namespace bmp
