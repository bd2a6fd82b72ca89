#include "pixel_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace pybmp {
namespace {

// Large images get whole huge pages: a 4096 x 4096 RGB image then takes 24
// page faults instead of 12288, which cost more than the decode itself.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeFrom = size_t{4} << 20;

// The memory of large images that were let go is kept for the next ones of
// about their size (up to twice as large), a few blocks and so many bytes
// at most: a read into pages already mapped faults none of them in.
constexpr size_t kKeptBlocks = 4;
constexpr size_t kKeptBytes = size_t{256} << 20;

struct Block {
    uint8_t* memory;
    size_t capacity;
};

std::mutex keptLock;
std::vector<Block>& Kept() {
    static std::vector<Block>* kept = new std::vector<Block>();  // outlives every array, never destroyed
    return *kept;
}
size_t keptBytes = 0;

uint8_t* TakeKept(size_t capacity) {
    std::lock_guard<std::mutex> guard(keptLock);
    std::vector<Block>& kept = Kept();
    auto best = kept.end();
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->capacity >= capacity && it->capacity / 2 <= capacity &&
            (best == kept.end() || it->capacity < best->capacity))
            best = it;
    if (best == kept.end()) return nullptr;
    uint8_t* memory = best->memory;
    keptBytes -= best->capacity;
    kept.erase(best);
    return memory;
}

bool Keep(uint8_t* memory, size_t capacity) {
    std::lock_guard<std::mutex> guard(keptLock);
    std::vector<Block>& kept = Kept();
    if (kept.size() >= kKeptBlocks || keptBytes + capacity > kKeptBytes) return false;
    kept.push_back({memory, capacity});
    keptBytes += capacity;
    return true;
}

}  // namespace

PixelMemory PixelMemory::Allocate(size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes < kHugeFrom) return PixelMemory(static_cast<uint8_t*>(std::malloc(bytes)), bytes);
    if (bytes > SIZE_MAX - kHugePage) return PixelMemory();
    const size_t capacity = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (uint8_t* kept = TakeKept(capacity)) return PixelMemory(kept, capacity);
    void* memory = std::aligned_alloc(kHugePage, capacity);
    if (memory != nullptr) madvise(memory, capacity, MADV_HUGEPAGE);
    return PixelMemory(static_cast<uint8_t*>(memory), capacity);
}

void PixelMemory::Reset() {
    uint8_t* memory = std::exchange(memory_, nullptr);
    if (memory == nullptr) return;
    if (capacity_ < kHugeFrom || !Keep(memory, capacity_)) std::free(memory);
}

PixelMemory::~PixelMemory() { Reset(); }

PixelMemory::PixelMemory(PixelMemory&& other) noexcept
    : memory_(std::exchange(other.memory_, nullptr)), capacity_(other.capacity_) {}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept {
    if (this != &other) {
        Reset();
        memory_ = std::exchange(other.memory_, nullptr);
        capacity_ = other.capacity_;
    }
    return *this;
}

}  // namespace pybmp
