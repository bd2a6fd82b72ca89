// Writing to the host stream: every write must move exactly the bytes asked.
#pragma once

#include "host/host_files.h"

namespace bmp {

// The stream's code on failure; kErrGeneric when fewer bytes were written.
VekResult WriteExactly(HostStream* stream, const void* bytes, uint32_t count);
VekResult WriteExactlyAt(HostStream* stream, int32_t position, const void* bytes, uint32_t count);
// A 32-bit little-endian value at `position`.
VekResult PatchValueAt(HostStream* stream, int32_t position, uint32_t value);

}  // namespace bmp
