// Nothing C++ crosses the ABI: every export and table operation runs its body
// through Guarded, which turns an escaping exception into a result code.
#pragma once

#include "host/vek_abi.h"

#include <new>

namespace bmp {

template <class Body>
VekResult Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    } catch (...) {
        return kErrGeneric;
    }
}

}  // namespace bmp
