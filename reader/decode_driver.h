// ReadImage: reads the BMP of the instance's read source and pushes it, row
// by row, into the host's receptor.
#pragma once

#include "host/codec_interfaces.h"

namespace bmp {

VekResult ReadBmpImage(HostObject* owner, IVekReceptorPixels* receptor, const VekGuid* receptorIid);

}  // namespace bmp
