// One export through the module into a memory stream, with host faults
// armed for the writer's own calls, then the file read back by the module's
// reader. Success must mean a file that decodes to the pixels the depth
// promises; failure must leave every host object, stream and block back.
#pragma once

#include "refhost/faults.h"
#include "refhost/module_library.h"
#include "refhost/source_image.h"

#include <string>
#include <vector>

namespace fuzz {

struct FaultRule {
    enum How { kFailAt, kFailFrom, kShortAt };
    refhost::HostOp op;
    uint64_t call;  // from 1
    How how;
    VekResult code;  // kFailAt, kFailFrom
    uint32_t limit;  // kShortAt: the most bytes moved
};

struct WriteCase {
    refhost::SourceImage image;
    int32_t depth = kDepth24;
    // What the pixel source offers; empty keeps its defaults.
    std::vector<int32_t> offeredKinds;
    std::vector<int32_t> offeredOrders;
    std::vector<FaultRule> faults;
    // Where the host's stream stands when the writer gets it: the file
    // starts there, and the bytes before it are the host's.
    int32_t startAt = 0;
};

struct WriteOutcome {
    VekResult result = kErrGeneric;
    std::vector<uint8_t> file;  // what the stream holds afterwards from startAt on
};

// The case in words, for a failure's report.
std::string Describe(const WriteCase& write);

// Aborts on a write whose file does not read back as expected, or on any
// imbalance; otherwise says how the write went.
WriteOutcome WriteAndReadBack(const refhost::ModuleLibrary& module, const WriteCase& write);

}  // namespace fuzz
