// A byte buffer that starts at a chosen place in a 4096-byte page. glibc's
// memcpy is many times slower on some processors when the destination lies
// 1 to 31 bytes past the source modulo the page, and rows are copied
// between buffers whose distance stays the same row after row when the rows
// are a multiple of 4096 bytes. The module's own buffers start half a page
// in: a host's buffers usually start at or a little past a page boundary,
// so copies between them and the host's (its Read into a block, its copy of
// a delivered row) lie about half a page apart and never in that range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace bmp {

class PlacedBytes {
public:
    static constexpr size_t kPage = 4096;
    static constexpr size_t kPlace = kPage / 2;  // where data() lies in its page

    // `size` bytes, zero. Throws std::bad_alloc.
    explicit PlacedBytes(size_t size = 0) { resize(size); }

    // Keeps the first min(size, old size) bytes; new bytes are zero. Throws
    // std::bad_alloc.
    void resize(size_t size) {
        if (size <= size_) return;
        std::unique_ptr<uint8_t[]> storage(new uint8_t[size + 2 * kPage]);
        uint8_t* data = Place(storage.get());
        if (size_ != 0) std::memcpy(data, data_, size_);
        std::memset(data + size_, 0, size - size_);
        storage_ = std::move(storage);
        data_ = data;
        size_ = size;
    }

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    static uint8_t* Place(uint8_t* start) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(start);
        const uintptr_t page = (at + kPage - 1) / kPage * kPage;
        return start + (page - at) + kPlace;
    }

    std::unique_ptr<uint8_t[]> storage_;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace bmp
