// The processor check of the plain-kernel copy of the module: no level but
// the plain one, so every row goes through the reference kernels.
#include "pixels/cpu_level.h"

namespace bmp {

bool CpuSupports(CpuLevel level) { return level == CpuLevel::kPlain; }

CpuLevel BestCpuLevel() { return CpuLevel::kPlain; }

}  // namespace bmp
