#include "reader/read_status.h"

namespace bmp {

VekResult ResultCodeOf(const ReadStatus& status) {
    switch (status.fault) {
        case ReadFault::kNone:
            return kVekOk;
        case ReadFault::kHost:
            // A host that fails with 0 would turn a failure into success.
            return status.hostCode != kVekOk ? status.hostCode : kErrGeneric;
        case ReadFault::kMalformed:
        case ReadFault::kUnsupported:
        case ReadFault::kTooLarge:
        case ReadFault::kTruncated:
        case ReadFault::kProtocol:
            break;
    }
    return kErrGeneric;
}

}  // namespace bmp
