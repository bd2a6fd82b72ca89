// A byte buffer whose place in its 4096-byte page moves on by 64 bytes each
// time it is filled anew. glibc's memcpy is many times slower on some
// processors when the destination lies 1 to 31 bytes past the source modulo
// the page, and a host copies between its buffers and the module's (its
// Read into a block, its copy of a delivered row) at distances that stay the
// same fill after fill when rows are a multiple of 4096 bytes. With the
// place moving on, those distances sweep the page in steps of 64: at most
// one fill in 64 can meet the slow range, and none where the distance
// modulo 64 is outside it.
//
// So the place within its 64-byte line depends on which way the copies go.
// A host's buffers mostly start at a line (aligned allocations) or 16 bytes
// into one (glibc's malloc puts large blocks there). A buffer copied into
// (from the host's bytes) starts at a line: such sources lie 0 or 48 bytes
// before it. A buffer copied out of (into the host's image) starts 32 bytes
// into a line: such destinations lie 32 or 48 bytes past it. A buffer that
// is never moved stays about half a page in, as far as can be from where a
// host's buffers usually start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace bmp {

class PlacedBytes {
public:
    static constexpr size_t kPage = 4096;
    static constexpr size_t kStep = 64;

    // Which way the copies that matter go: into the buffer, or out of it.
    enum class Copies : uint8_t { kInto, kOutOf };

    // `size` bytes, zero. Throws std::bad_alloc.
    explicit PlacedBytes(Copies copies, size_t size = 0)
        : place_(kPage / 2 + (copies == Copies::kOutOf ? kStep / 2 : 0)) {
        resize(size);
    }

    // At least `size` bytes: keeps the first min(size, old size), new bytes
    // are zero. Throws std::bad_alloc.
    void resize(size_t size) { Grow(size, true); }
    // The same with the new bytes left undefined, for a buffer whose every
    // byte is written before it is read (a block the host's Read fills):
    // clearing it took 4 % of a small image's decode.
    void resizeForOverwrite(size_t size) { Grow(size, false); }

    // Moves data() 64 bytes on in its page, for a new fill; the bytes there
    // are whatever earlier fills left.
    void MoveOn() {
        if (size_ == 0) return;
        const size_t next = (place_ + kStep) % kPage;
        data_ = data_ - place_ + next;
        place_ = next;
    }

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    void Grow(size_t size, bool clear) {
        if (size <= size_) return;
        std::unique_ptr<uint8_t[]> storage(new uint8_t[size + 2 * kPage]);
        uint8_t* data = PageOf(storage.get()) + place_;
        if (size_ != 0) std::memcpy(data, data_, size_);
        if (clear) std::memset(data + size_, 0, size - size_);
        storage_ = std::move(storage);
        data_ = data;
        size_ = size;
    }

    // The first page boundary at or after `start`; the storage holds two
    // pages beyond the bytes, so that every place fits.
    static uint8_t* PageOf(uint8_t* start) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(start);
        return start + ((at + kPage - 1) / kPage * kPage - at);
    }

    std::unique_ptr<uint8_t[]> storage_;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t place_;  // of data() in its page
};

}  // namespace bmp
