// Bytes placed at the very end of readable memory, right before a page that
// cannot be read: a read past them faults on every target, where a sanitizer
// would miss it (vector loads of intrinsics are not all instrumented) or
// where there is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing {

class PageEndBytes {
public:
    explicit PageEndBytes(const std::vector<uint8_t>& bytes);
    ~PageEndBytes();
    PageEndBytes(const PageEndBytes&) = delete;
    PageEndBytes& operator=(const PageEndBytes&) = delete;

    const uint8_t* data() const { return data_; }

private:
    void* mapping_ = nullptr;
    size_t mappingBytes_ = 0;
    const uint8_t* data_ = nullptr;
};

}  // namespace testing
