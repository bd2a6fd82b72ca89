/*
 * Gathers the row loops into one constant table per instruction level and chooses among them at
 * run time. FastKernels asks for the processor's best level once, maps it through KernelsFor and
 * keeps the pointer, so later calls cost one load. Tables are filled by position, and several
 * slots share a signature, so two entries swapped by mistake would still compile.
 * PaletteTable::Set prepares the colours that the index kernels read.
 */
#include "pixels/row_kernels.h"

#include "pixels/kernel_functions.h"

#include <atomic>

namespace bmp {
namespace {

// Constant tables: ready before any code runs.
constexpr RowKernels kPlain = {&SwapRedBlue24Plain, &SwapRedBlueTo32Plain, &Shuffle32Plain,
                               &Expand8Plain,       &PackRgb555Plain,      &Fill24Plain,
                               &Unpack16Plain,      &Expand8To32Plain,     &Fill24PairPlain,
                               &PaletteEntriesPlain, nullptr,              nullptr};
#if defined(__i386__) || defined(__x86_64__)
// Slots without an SSSE3 loop hold the plain one, so only the two packed-index slots are null and
// need a test before a call.
constexpr RowKernels kSsse3 = {&SwapRedBlue24Ssse3, &SwapRedBlueTo32Ssse3, &Shuffle32Ssse3,
                               &Expand8Ssse3,       &PackRgb555Ssse3,      &Fill24Ssse3,
                               &Unpack16Plain,      &Expand8To32Plain,     &Fill24PairSsse3,
                               &PaletteEntriesSsse3, nullptr,              nullptr};
constexpr RowKernels kAvx2 = {&SwapRedBlue24Avx2, &SwapRedBlueTo32Avx2, &Shuffle32Avx2,
                              &Expand8Avx2,       &PackRgb555Avx2,      &Fill24Ssse3,
                              &Unpack16Avx2,      &Expand8To32Avx2,     &Fill24PairSsse3,
                              &PaletteEntriesSsse3, nullptr,            nullptr};
// The one table that fills the packed-index slots; its other gaps borrow from lower levels.
constexpr RowKernels kAvx512 = {&SwapRedBlue24Avx512, &SwapRedBlueTo32Avx2, &Shuffle32Avx512,
                                &Expand8Avx512,       &PackRgb555Avx512,    &Fill24Avx512,
                                &Unpack16Avx512,      &Expand8To32Avx512,   &Fill24PairAvx512,
                                &PaletteEntriesSsse3, &ExpandPackedAvx512,  &ExpandPackedTo32Avx512};
#else
// Aliases keep every name defined, so KernelsFor needs no conditional code.
constexpr RowKernels kSsse3 = kPlain;
constexpr RowKernels kAvx2 = kPlain;
constexpr RowKernels kAvx512 = kPlain;
#endif
#ifdef BMP_SIMD_NEON
constexpr RowKernels kNeon = {&SwapRedBlue24Neon, &SwapRedBlueTo32Neon, &Shuffle32Neon,
                              &Expand8Neon,       &PackRgb555Neon,      &Fill24Neon,
                              &Unpack16Neon,      &Expand8To32Neon,     &Fill24PairNeon,
                              &PaletteEntriesNeon, nullptr,            nullptr};
#else
constexpr RowKernels kNeon = kPlain;
#endif

}  // namespace

void PaletteTable::Set(const uint32_t* from) {
    for (uint32_t i = 0; i < 256; ++i) {
        colours[i] = from[i];
        // Shifts give the same planes on either byte order: 0xFF030201 puts 1, 2, 3 and 255 in
        // planes 0 to 3.
        for (uint32_t k = 0; k < 4; ++k) planes[k][i] = static_cast<uint8_t>(from[i] >> (8 * k));
    }
}

const RowKernels& KernelsFor(CpuLevel level) {
    switch (level) {
        case CpuLevel::kNeon:
            return kNeon;
        case CpuLevel::kAvx512:
            return kAvx512;
        case CpuLevel::kAvx2:
            return kAvx2;
        case CpuLevel::kSsse3:
            return kSsse3;
        default:
            return kPlain;
    }
}

const RowKernels& FastKernels() {
    // Found once; a race only stores the same pointer twice.
    static std::atomic<const RowKernels*> chosen{nullptr};
    // Relaxed order is enough, since the tables pointed to are compile-time constants.
    const RowKernels* kernels = chosen.load(std::memory_order_relaxed);
    if (kernels == nullptr) {
        kernels = &KernelsFor(BestCpuLevel());
        chosen.store(kernels, std::memory_order_relaxed);
    }
    return *kernels;
}

}  // namespace bmp
