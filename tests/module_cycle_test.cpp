// The module's life in a host that loads it for a job and unloads it once
// DllCanUnloadNow allows, thousands of times in one process: each cycle
// loads the module, writes an image at every depth, reads each file back,
// releases everything, asks DllCanUnloadNow and unloads. The module must
// really go each time, its outputs must never change, and the process's
// memory (and on Windows its free TLS slots) must stay flat.
#include "refhost/environment.h"
#include "refhost/image_export.h"
#include "refhost/instance.h"
#include "refhost/read_bmp.h"

#include <doctest/doctest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#else
#include <dlfcn.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define BMP_ASAN_HEAP 1
#endif
#endif
#endif

namespace {

constexpr int kDefaultCycles = 5000;
constexpr int kWarmUp = 100;  // the runtime settles its own caches first

// BMP_MODULE_CYCLES sets another count (at least twice the warm-up), for a
// quick run by hand.
int Cycles() {
    const char* text = std::getenv("BMP_MODULE_CYCLES");
    const int count = text != nullptr ? std::atoi(text) : kDefaultCycles;
    return count >= 2 * kWarmUp ? count : kDefaultCycles;
}
// Growth allowed from the end of the warm-up to the last cycle: far below
// one cycle's worth of any per-load or per-write leak times the cycles.
constexpr int64_t kMaxGrowthBytes = 256 * 1024;

uint64_t Fnv1a(const std::vector<uint8_t>& bytes, uint64_t hash = 0xCBF29CE484222325ull) {
    for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001B3ull;
    return hash;
}

// Heap bytes in use by the whole process.
int64_t HeapInUse() {
#if defined(_WIN32)
    int64_t busy = 0;
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < count && i < 64; ++i) {
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry))
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) busy += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return busy;
#elif defined(BMP_ASAN_HEAP)
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

// Memory the process has committed for itself (Windows), or its resident
// size; -1 under AddressSanitizer, whose quarantine and shadow memory grow
// the process whatever the module does (its heap count above is exact), and
// under an emulator that translates code (BMP_EMULATED set), whose
// translations of each load's code are in the process too.
int64_t ProcessBytes() {
    if (std::getenv("BMP_EMULATED") != nullptr) return -1;
#if defined(BMP_ASAN_HEAP)
    return -1;
#elif defined(_WIN32)
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                 sizeof counters))
        return 0;
    return static_cast<int64_t>(counters.PrivateUsage);
#else
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return int64_t{resident} * 4096;
#endif
}

// Free TLS slots of the process (Windows); -1 elsewhere, where a module
// gets no TLS slot of the loader's.
int FreeTlsSlots() {
#if defined(_WIN32)
    std::vector<DWORD> taken;
    for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(index);
    for (DWORD index : taken) TlsFree(index);
    return static_cast<int>(taken.size());
#else
    return -1;
#endif
}

// True while a module of that path is mapped in the process.
bool ModuleMapped(const std::string& path) {
#if defined(_WIN32)
    return GetModuleHandleA(path.c_str()) != nullptr;
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
#endif
}

struct Job {
    int32_t depth;
    refhost::SourceImage image;
};

// One cycle: checksums of every file written and every image read back.
std::vector<uint64_t> Cycle(const std::string& path, std::string* failure) {
    std::vector<uint64_t> sums;
    std::string error;
    std::unique_ptr<refhost::ModuleLibrary> module = refhost::ModuleLibrary::Load(path, &error);
    if (!module) {
        *failure = "load: " + error;
        return sums;
    }
    static const Job kJobs[] = {
        {kDepth8, refhost::NoiseImage(kPixelRGB, 8, 23, 7, 1)},
        {kDepth8RLE, refhost::RampImage(kPixelRGB, 8, 23, 7, 2)},
        {kDepth8, refhost::NoiseImage(kPixelIndexed, 4, 23, 7, 3)},
        {kDepth16, refhost::NoiseImage(kPixelRGB, 8, 23, 7, 4)},
        {kDepth24, refhost::NoiseImage(kPixelRGB, 8, 23, 7, 5)},
        {kDepth32Alpha, refhost::NoiseImage(kPixelRGBA, 8, 23, 7, 6)},
    };
    {
        refhost::Environment env(*module);
        for (const Job& job : kJobs) {
            auto file = refhost::MakeMemoryFile();
            if (refhost::ExportImage(env, job.image, job.depth, file) != kVekOk) *failure = "write failed";
            sums.push_back(Fnv1a(file->bytes));
            const refhost::ReadOutcome read = refhost::ReadBmp(env, file);
            if (read.result != kVekOk) *failure = "read back failed";
            sums.push_back(Fnv1a(read.image.pixels));
        }
        if (!env.Problems().empty()) *failure = "host objects out of balance: " + env.Report();
    }
    if (module->CanUnloadNow() != kVekOk) *failure = "DllCanUnloadNow refuses with every object released";
    module.reset();
    if (ModuleMapped(path)) *failure = "the module is still mapped after it was unloaded";
    return sums;
}

}  // namespace

TEST_CASE("5000 cycles of load, write at every depth, read back, release, unload: the same bytes, nothing kept") {
    const std::string path = refhost::ModuleLibrary::DefaultPath();
    REQUIRE_FALSE(ModuleMapped(path));  // this program never holds the module itself

    std::string failure;
    const std::vector<uint64_t> first = Cycle(path, &failure);
    REQUIRE_MESSAGE(failure.empty(), failure);
    REQUIRE(first.size() == 12);

    const auto started = std::chrono::steady_clock::now();
    int64_t heapAfterWarmUp = 0, processAfterWarmUp = 0;
    int tlsAfterWarmUp = 0;
    const int tlsBefore = FreeTlsSlots();
    const int cycles = Cycles();
    for (int cycle = 2; cycle <= cycles; ++cycle) {
        const std::vector<uint64_t> sums = Cycle(path, &failure);
        if (!failure.empty() || sums != first) {
            FAIL_CHECK("cycle " << cycle << ": " << (failure.empty() ? "outputs changed" : failure));
            break;
        }
        if (cycle == kWarmUp) {
            heapAfterWarmUp = HeapInUse();
            processAfterWarmUp = ProcessBytes();
            tlsAfterWarmUp = FreeTlsSlots();
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const int64_t heapGrowth = HeapInUse() - heapAfterWarmUp;
    const int64_t processGrowth = ProcessBytes() - processAfterWarmUp;
    const int tlsAfter = FreeTlsSlots();
    MESSAGE("cycles " << cycles << ", " << seconds * 1e6 / (cycles - 1) << " us each; heap growth after cycle "
                      << kWarmUp << ": " << heapGrowth << " bytes; process memory growth: " << processGrowth
                      << " bytes; free TLS slots " << tlsBefore << " -> " << tlsAfterWarmUp << " -> " << tlsAfter);
    CHECK(heapGrowth < kMaxGrowthBytes);
    if (processAfterWarmUp >= 0) CHECK(processGrowth < 4 * kMaxGrowthBytes);
    CHECK(tlsAfter == tlsBefore);
}
