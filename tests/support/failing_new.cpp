#include "tests/support/failing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace testing {
namespace {
std::atomic<bool> failNext{false};
}

void FailNextArrayNew() { failNext.store(true); }
bool ArrayNewFailurePending() { return failNext.load(); }

}  // namespace testing

// All array forms together, so that every block is freed by the allocator
// that made it.
void* operator new[](std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (testing::failNext.exchange(false)) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
