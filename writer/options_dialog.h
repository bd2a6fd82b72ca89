// EditExportOptions: lets the user pick the output depth in the modal
// "BMP Options" dialog, then writes the choice into a property list.
#pragma once

#include "host/codec_interfaces.h"

namespace bmp {

// ownerWindow is a native window handle or null. On OK the choice becomes
// the instance's outputDepth and the list (made when the cell is empty) gets
// the two export option properties; on Cancel: kErrCancelled, nothing changed.
VekResult EditExportOptions(HostObject* owner, void* ownerWindow, HostPropertyList** list);

}  // namespace bmp
