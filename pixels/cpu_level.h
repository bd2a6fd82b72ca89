// Which vector instructions this processor has, found once at run time. The
// fast row kernels are chosen by it; every level below the best one found
// can be asked for too, so that tests run each against the plain kernels.
#pragma once

namespace bmp {

// kSsse3, kAvx2 and kAvx512 (AVX-512 F, BW, VL and VBMI, with AVX2) on x86,
// kNeon (Advanced SIMD) on ARM64. Each x86 level includes the ones before it.
enum class CpuLevel { kPlain, kSsse3, kAvx2, kNeon, kAvx512 };

// Every level, for tests that try each one the processor supports.
constexpr CpuLevel kCpuLevels[] = {CpuLevel::kPlain, CpuLevel::kSsse3, CpuLevel::kAvx2, CpuLevel::kNeon,
                                   CpuLevel::kAvx512};

// The best level the processor (and the build) supports.
CpuLevel BestCpuLevel();
bool CpuSupports(CpuLevel level);

}  // namespace bmp
