#include "tool/refusal_reason.h"

#include "reader/inspect/headers_in_memory.h"

#include <cstdio>

namespace tool {

std::string ResultText(VekResult result) {
    struct Named {
        VekResult code;
        const char* text;
    };
    static const Named kCodes[] = {
        {kErrGeneric, "malformed or unsupported data"}, {kErrOutOfMemory, "out of memory"},
        {kErrEndOfData, "the data ends early"},          {kErrCancelled, "cancelled"},
        {kErrNoInterface, "no such interface"},          {kErrNoClass, "no such class"},
    };
    for (const Named& named : kCodes)
        if (named.code == result) return named.text;
    char text[32];
    std::snprintf(text, sizeof text, "result 0x%08X", static_cast<unsigned>(result));
    return text;
}

std::string RefusalReason(const std::vector<uint8_t>& file, VekResult result) {
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') return "not a BMP file";
    bmp::HeaderParse parse = bmp::ParseBmpHeaders(file.data(), file.size());
    if (!parse.status.ok()) return std::string(bmp::FaultName(parse.status.fault)) + ": " + parse.status.text;
    const bmp::BmpHeaderInfo& info = parse.info;
    if (info.compression == bmp::kCompressionRle8 || info.compression == bmp::kCompressionRle4) {
        if (result == kErrEndOfData) return "truncated: the RLE data ends before its last row";
        if (result == kErrGeneric) return "malformed: the RLE data ends inside a code";
    } else {
        uint64_t needed = uint64_t{info.pixelStart} + uint64_t{info.storedRowBytes} * uint64_t(info.height);
        if (file.size() < needed)
            return "truncated: the file ends before its last row (" + std::to_string(file.size()) + " of " +
                   std::to_string(needed) + " bytes)";
    }
    return ResultText(result);
}

}  // namespace tool
