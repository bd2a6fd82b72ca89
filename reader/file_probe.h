// Whether a host file is a BMP: its first two bytes are 'B', 'M'.
#pragma once

#include "host/codec_interfaces.h"

namespace bmp {

// 0 for a BMP, kProbeNotBmp for a readable file that is not one, kErrGeneric
// for a file of fewer than two bytes, or the host's code when the file cannot
// be opened or read. Every host object it obtains is released before it returns.
VekResult ProbeBmpFile(HostCallback* callback, const FileReference* file);

}  // namespace bmp
