// The writer's receptor answers a producer's offer by the output depth alone.
#pragma once

#include "host/vek_abi.h"

namespace bmp {

// The wanted kind (indices at 8 bits, RGBA at 32 bits, none at 16 and 24) wins
// wherever it stands in `kinds`; failing that, RGB. RLE8 output needs
// bottom-up rows; at other depths the first offered order is taken as it is
// (any value but bottom-up meaning top-down). On success kinds[0] holds the
// choice, orders[0] is bottom-up for RLE8, and *rowOrder the order rows will
// arrive in. On refusal (kErrGeneric) nothing is changed.
VekResult NegotiateForDepth(int32_t depth, int32_t kindCount, int32_t* kinds, int32_t orderCount, int32_t* orders,
                            int32_t* rowOrder);

}  // namespace bmp
