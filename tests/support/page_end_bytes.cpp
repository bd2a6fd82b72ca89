/*
 * Maps whole pages, makes the last one inaccessible and copies the bytes so that they end exactly
 * where it begins.
 */
#include "tests/support/page_end_bytes.h"

#include <cstring>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace testing {
namespace {

size_t PageBytes() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

}  // namespace

PageEndBytes::PageEndBytes(const std::vector<uint8_t>& bytes) {
    const size_t page = PageBytes();
    // With 4096-byte pages, 5000 bytes round up to 8192 and one more page makes 12288 readable;
    // the bytes start at offset 7288. Their start is therefore not aligned in general.
    const size_t readable = (bytes.size() + page - 1) / page * page + page;  // at least one page before the guard
    mappingBytes_ = readable + page;
#if defined(_WIN32)
    mapping_ = VirtualAlloc(nullptr, mappingBytes_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD previous = 0;
    if (mapping_ == nullptr ||
        !VirtualProtect(static_cast<uint8_t*>(mapping_) + readable, page, PAGE_NOACCESS, &previous))
        throw std::bad_alloc();
#else
    mapping_ = mmap(nullptr, mappingBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED || mprotect(static_cast<uint8_t*>(mapping_) + readable, page, PROT_NONE) != 0)
        throw std::bad_alloc();
#endif
    uint8_t* end = static_cast<uint8_t*>(mapping_) + readable;
    // An empty vector may have a null data pointer, which memcpy must not be given; data_ then
    // points at the guard page itself.
    if (!bytes.empty()) std::memcpy(end - bytes.size(), bytes.data(), bytes.size());
    data_ = end - bytes.size();
}

PageEndBytes::~PageEndBytes() {
#if defined(_WIN32)
    // MEM_RELEASE requires a size of 0 and frees the whole reservation, guard page included.
    VirtualFree(mapping_, 0, MEM_RELEASE);
#else
    munmap(mapping_, mappingBytes_);
#endif
}

}  // namespace testing
