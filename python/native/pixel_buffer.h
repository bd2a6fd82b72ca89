// The memory of one decoded image, made while the module reads (without the
// interpreter) and later handed to NumPy, which lets go of it with the
// array: the rows are written straight into the array's own memory, with no
// copy afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pybmp {

class PixelMemory {
public:
    PixelMemory() = default;
    // `bytes` of uninitialised memory (at least one byte); empty when there
    // is none to be had.
    static PixelMemory Allocate(size_t bytes);
    ~PixelMemory();
    PixelMemory(PixelMemory&& other) noexcept;
    PixelMemory& operator=(PixelMemory&& other) noexcept;
    PixelMemory(const PixelMemory&) = delete;
    PixelMemory& operator=(const PixelMemory&) = delete;

    uint8_t* get() const { return memory_; }
    explicit operator bool() const { return memory_ != nullptr; }

private:
    PixelMemory(uint8_t* memory, size_t capacity) : memory_(memory), capacity_(capacity) {}
    void Reset();

    uint8_t* memory_ = nullptr;
    size_t capacity_ = 0;
};

}  // namespace pybmp
