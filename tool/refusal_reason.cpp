/*
 * Turns a failed read into a sentence for the user by parsing the BMP headers again and comparing
 * them with the file's size and the result code. A file in memory and a file on disk both go
 * through the magic check and then through Reason, which prefers a header fault, then missing
 * data, then the plain text of the code. The disk version supplies the parser with a callback that
 * reads at a position, so the pixels are not loaded.
 */
#include "tool/refusal_reason.h"

#include "reader/inspect/headers_in_memory.h"
#include "tool/platform.h"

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

std::string PixelLimitReason(const std::string& refusal) { return refusal + " (--max-pixels)"; }

namespace {

// What the parse of the headers, the file's size and the read's result say.
std::string Reason(const bmp::HeaderParse& parse, uint64_t fileSize, VekResult result) {
    // A header fault comes first: the fields used below mean something only when the parse
    // succeeded.
    if (!parse.status.ok()) return std::string(bmp::FaultName(parse.status.fault)) + ": " + parse.status.text;
    const bmp::BmpHeaderInfo& info = parse.info;
    // RLE rows have no fixed length, so the headers cannot tell how many bytes are needed; the
    // result code has to say what went wrong.
    if (info.compression == bmp::kCompressionRle8 || info.compression == bmp::kCompressionRle4) {
        if (result == kErrEndOfData) return "truncated: the RLE data ends before its last row";
        if (result == kErrGeneric) return "malformed: the RLE data ends inside a code";
    } else {
        // Summed in 64 bits so that large headers do not wrap. A start of 54 with 10 rows of 12
        // bytes needs 174, so a file of 150 reports "150 of 174 bytes".
        uint64_t needed = uint64_t{info.pixelStart} + uint64_t{info.storedRowBytes} * uint64_t(info.height);
        if (fileSize < needed)
            return "truncated: the file ends before its last row (" + std::to_string(fileSize) + " of " +
                   std::to_string(needed) + " bytes)";
    }
    return ResultText(result);
}

}  // namespace

std::string RefusalReason(const std::vector<uint8_t>& file, VekResult result) {
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') return "not a BMP file";
    return Reason(bmp::ParseBmpHeaders(file.data(), file.size()), file.size(), result);
}

std::string RefusalReasonOfFile(const std::string& path, VekResult result) {
    std::FILE* file = platform::OpenFile(path, "rb");
    if (file == nullptr) return path + ": " + platform::LastError();
    // Positions of a BMP fit a long: the module reads none past 2^31.
    long end = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    const bool sized = end >= 0;
    const uint64_t size = sized ? static_cast<uint64_t>(end) : 0;
    const bmp::ReadAt readAt = [file](uint64_t offset, uint8_t* out, size_t count) -> size_t {
        // A long may have 32 bits, so larger offsets are refused before the cast. A failed seek
        // counts as 0 bytes read.
        if (offset > 0x7FFFFFFF || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return 0;
        return std::fread(out, 1, count, file);
    };
    uint8_t magic[2] = {};
    std::string reason;
    if (!sized) reason = path + ": " + platform::LastError();
    else if (readAt(0, magic, 2) != 2 || magic[0] != 'B' || magic[1] != 'M') reason = "not a BMP file";
    else reason = Reason(bmp::ParseBmpHeaders(readAt, size), size, result);
    // The three outcomes above all pass here, so the file is closed once.
    std::fclose(file);
    return reason;
}

}  // namespace tool
