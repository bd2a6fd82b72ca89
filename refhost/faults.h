// Fault injection: a test names a host operation and a call number, and that
// call fails with a code, or (reads and writes) moves fewer bytes than asked,
// or both.
#pragma once

#include "host/vek_abi.h"

#include <array>
#include <cstdint>
#include <vector>

namespace refhost {

enum class HostOp {
    Allocate,
    CreateHostObject,
    CreateList,
    GetProperty,
    SetProperty,
    CreateEntry,
    LookupFormat,
    CreateSourceStream,
    CreateFileStream,
    GetFilePath,
    Open,
    Read,
    Peek,
    Write,
    GetPosition,
    SetPosition,
    // A failed Flush or Close still flushes or closes: it reports that the
    // bytes may not have reached the file.
    Flush,
    Close,
    Count
};

const char* HostOpName(HostOp op);

struct FaultDecision {
    bool fail = false;
    VekResult code = 0;
    bool shorten = false;   // move at most `limit` bytes; then fail when `fail` is set, else report success
    uint32_t limit = 0;
};

class FaultPlan {
public:
    // The n-th call (counting from 1) of op fails with code.
    void FailAt(HostOp op, uint64_t n, VekResult code = kErrGeneric);
    // Every call of op from the n-th on fails with code.
    void FailFrom(HostOp op, uint64_t n, VekResult code = kErrGeneric);
    // The n-th call of op moves at most `limit` bytes and reports success.
    void ShortAt(HostOp op, uint64_t n, uint32_t limit);
    // The n-th call of op moves at most `limit` bytes, says so, and fails
    // with code.
    void FailAfter(HostOp op, uint64_t n, uint32_t limit, VekResult code = kErrGeneric);
    void Clear();

    // Counts the call and says what to do with it.
    FaultDecision Next(HostOp op);
    uint64_t Calls(HostOp op) const { return calls_[static_cast<size_t>(op)]; }

private:
    struct Rule {
        HostOp op;
        uint64_t n;
        bool onward;
        FaultDecision decision;
    };
    std::vector<Rule> rules_;
    std::array<uint64_t, static_cast<size_t>(HostOp::Count)> calls_{};
};

}  // namespace refhost
