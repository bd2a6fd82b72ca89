// Which vector instructions this processor has, found once at run time. The
// fast row kernels are chosen by it; every level below the best one found
// can be asked for too, so that tests run each against the plain kernels.
#pragma once

namespace bmp {

// kSsse3 and kAvx2 on x86, kNeon (Advanced SIMD) on ARM64.
enum class CpuLevel { kPlain, kSsse3, kAvx2, kNeon };

// Every level, for tests that try each one the processor supports.
constexpr CpuLevel kCpuLevels[] = {CpuLevel::kPlain, CpuLevel::kSsse3, CpuLevel::kAvx2, CpuLevel::kNeon};

// The best level the processor (and the build) supports.
CpuLevel BestCpuLevel();
bool CpuSupports(CpuLevel level);

}  // namespace bmp
