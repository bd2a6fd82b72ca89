// Why a read was refused. Inside the reader a refusal carries a reason and
// a short text that a tool can print; at the interface it becomes one of
// the fixed result codes, in ResultCodeOf alone.
#pragma once

#include "host/vek_abi.h"

namespace bmp {

enum class ReadFault : uint8_t {
    kNone,
    kMalformed,    // the bytes contradict the format
    kUnsupported,  // a valid file of a kind this reader does not take
    kTooLarge,     // a size beyond what the reader allocates or can address
    kTruncated,    // the file ends before the data it announces
    kProtocol,     // the receptor answered with something that was not offered
    kHost,         // a host call failed; its code is passed on
};

struct ReadStatus {
    ReadFault fault = ReadFault::kNone;
    const char* text = "";
    VekResult hostCode = kVekOk;

    bool ok() const { return fault == ReadFault::kNone; }
    static ReadStatus Ok() { return {}; }
    static ReadStatus Fail(ReadFault fault, const char* text) { return {fault, text, kVekOk}; }
    static ReadStatus Host(VekResult code, const char* text) { return {ReadFault::kHost, text, code}; }
};

// The result code a refusal is reported with.
VekResult ResultCodeOf(const ReadStatus& status);

}  // namespace bmp
