// How much a decode grows the process: the peak resident size is reset,
// a 24-bit file is decoded into a receptor that keeps no image, and the new
// peak is compared with the size before.
#pragma once

#include "refhost/module_library.h"

#include <cstdint>
#include <string>

namespace bench {

struct PeakGrowth {
    bool measured = false;
    int64_t bytes = 0;
    std::string why;  // when not measured
};

PeakGrowth PeakGrowthOfRead(const refhost::ModuleLibrary& module, int32_t width, int32_t height);

}  // namespace bench
