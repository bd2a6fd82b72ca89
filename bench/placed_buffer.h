// Memory whose first byte lies at a chosen place in a page. On this kind of
// processor glibc's memcpy copies at a small fraction of its speed when the
// destination lies 1 to 31 bytes past the source modulo the 4096-byte page;
// two buffers placed at the same offset are 0 apart modulo the page, so a
// copy between them never falls into that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace bench {

constexpr size_t kPageBytes = 4096;

class PlacedBuffer {
public:
    PlacedBuffer() = default;
    PlacedBuffer(size_t size, size_t pageOffset, uint8_t fill)
        : storage_(new uint8_t[size + 2 * kPageBytes]), size_(size) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(storage_.get());
        const uintptr_t page = (start + kPageBytes - 1) / kPageBytes * kPageBytes;
        data_ = storage_.get() + (page - start) + pageOffset % kPageBytes;
        for (size_t i = 0; i < size_; ++i) data_[i] = fill;
    }

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> storage_;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Bytes from `source` to `destination` modulo the page: 1 to 31 is slow.
inline size_t PageDistance(const void* destination, const void* source) {
    return (reinterpret_cast<uintptr_t>(destination) - reinterpret_cast<uintptr_t>(source)) % kPageBytes;
}

}  // namespace bench
