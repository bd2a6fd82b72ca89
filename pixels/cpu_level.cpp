/*
 * Decides which kernel levels can run by combining what the build targets with what the processor
 * reports, then picks the best by putting the same test to each level in turn.
 */
#include "pixels/cpu_level.h"

#if defined(__aarch64__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace bmp {

#if defined(__i386__) || defined(__x86_64__)
#define BMP_X86 1
#endif

bool CpuSupports(CpuLevel level) {
    switch (level) {
        case CpuLevel::kPlain:
            return true;
#ifdef BMP_X86
        case CpuLevel::kSsse3:
            return __builtin_cpu_supports("ssse3") != 0;
        case CpuLevel::kAvx2:
            return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("ssse3") != 0;
        case CpuLevel::kAvx512:
            // The check includes the system's saving of the 512-bit registers.
            return CpuSupports(CpuLevel::kAvx2) && __builtin_cpu_supports("avx512f") != 0 &&
                   __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0 &&
                   __builtin_cpu_supports("avx512vbmi") != 0;
#endif
#if defined(__aarch64__)
        case CpuLevel::kNeon:
#if defined(__linux__)
            return (getauxval(AT_HWCAP) & HWCAP_ASIMD) != 0;
#else
            return true;  // every ARM64 system the module is built for has Advanced SIMD
#endif
#endif
        // Levels of another architecture end up here because their cases are compiled out: on x86,
        // kNeon gives false, so callers need no conditionals of their own.
        default:
            return false;
    }
}

CpuLevel BestCpuLevel() {
    // The first hit wins, so wider levels must come first: with AVX2 but no AVX-512 this returns
    // kAvx2 before kSsse3 is tried.
    if (CpuSupports(CpuLevel::kAvx512)) return CpuLevel::kAvx512;
    if (CpuSupports(CpuLevel::kAvx2)) return CpuLevel::kAvx2;
    if (CpuSupports(CpuLevel::kSsse3)) return CpuLevel::kSsse3;
    if (CpuSupports(CpuLevel::kNeon)) return CpuLevel::kNeon;
    return CpuLevel::kPlain;
}

}  // namespace bmp
