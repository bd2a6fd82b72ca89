// The host's next row, asked for while the writer converts this one. Hosts
// mostly hand out the rows of one image a fixed stride apart, so the next
// row is where the last two say; a prefetch never faults, so a wrong guess
// costs only the lines it asked for.
#pragma once

#include "writer/dither/prefetch_lines.h"

#include <cstddef>
#include <cstdint>

namespace bmp {

class NextRowPrefetch {
public:
    // Rows of `rowBytes` bytes from here on.
    void Begin(size_t rowBytes) {
        rowBytes_ = rowBytes;
        previous_ = 0;
    }

    // `row` has arrived; `last`: no row follows it.
    void Arrived(const uint8_t* row, bool last) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(row);
        if (previous_ != 0 && !last) {
            const uintptr_t next = at + (at - previous_);
            PrefetchLines(next, next + rowBytes_);
        }
        previous_ = at;
    }

private:
    size_t rowBytes_ = 0;
    uintptr_t previous_ = 0;
};

}  // namespace bmp
