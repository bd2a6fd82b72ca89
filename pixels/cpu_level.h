// Which vector instructions this processor has, found once at run time. The
// fast row kernels are chosen by it; every level below the best one found
// can be asked for too, so that tests run each against the plain kernels.
#pragma once

namespace bmp {

enum class CpuLevel { kPlain, kSsse3, kAvx2 };

// The best level the processor (and the build) supports.
CpuLevel BestCpuLevel();
bool CpuSupports(CpuLevel level);

}  // namespace bmp
