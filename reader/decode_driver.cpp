#include "reader/decode_driver.h"

namespace bmp {

// Not built yet: the read path lands with the reader.
VekResult ReadBmpImage(HostObject*, IVekReceptorPixels*, const VekGuid*) { return kErrGeneric; }

}  // namespace bmp
