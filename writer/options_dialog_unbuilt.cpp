#include "writer/options_dialog.h"

namespace bmp {

// Not built yet: the options dialog lands with its own platform layer.
VekResult EditExportOptions(HostObject*, void*, HostPropertyList**) { return kErrGeneric; }

}  // namespace bmp
