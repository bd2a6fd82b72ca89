// Function attributes for code that uses one instruction level, chosen at
// run time. On 32-bit x86 the incoming stack may be aligned to 4 bytes only,
// so such functions realign it themselves before they spill vectors. ARM64
// needs no attribute: Advanced SIMD is part of its base instruction set, and
// the run-time check only confirms it.
#pragma once

#if defined(__i386__) || defined(__x86_64__)
#define BMP_SIMD_X86 1
#if defined(__i386__)
#define BMP_ALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define BMP_ALIGN_STACK
#endif
#define BMP_TARGET_SSSE3 __attribute__((target("ssse3"))) BMP_ALIGN_STACK
#define BMP_TARGET_AVX2 __attribute__((target("avx2"))) BMP_ALIGN_STACK
#define BMP_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi"))) BMP_ALIGN_STACK
#endif

// The kernels take the bytes of 16- and 32-bit values in little-endian order.
#if defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define BMP_SIMD_NEON 1
#endif
