/*
 * Examines one BMP and renders the findings as text or JSON. Examine loads the file whole and
 * hands it to ExamineBytes, which fills a FileReport from two separate sources: a parse of the
 * headers and a checked read through the module. The two can disagree, so a file with good headers
 * may still be refused. Both renderers therefore test headersRead before they show header fields,
 * and accepted before they show the reason.
 */
#include "tool/file_report.h"

#include "reader/inspect/headers_in_memory.h"
#include "refhost/read_bmp.h"
#include "tool/input_file.h"
#include "tool/refusal_reason.h"

#include <cstdarg>
#include <cstdio>

namespace tool {
namespace {

// Padded to eight digits, so 0xFF0000 comes out as "0x00FF0000"; those ten characters and the
// terminator fit the buffer.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// printf onto the end of `out`.
__attribute__((format(printf, 2, 3))) void Append(std::string& out, const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    // The measuring pass uses up `args`, so the writing pass needs a copy taken before it.
    va_copy(again, args);
    // With no buffer, vsnprintf only returns the length needed. A negative result is a format
    // error, and `out` then stays as it was.
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        const size_t at = out.size();
        // The extra byte is for the terminator vsnprintf writes, and the last resize drops it.
        // With 5 characters in `out` and n = 3, the string grows to 9, is written from index 5 and
        // is cut back to 8.
        out.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(&out[at], static_cast<size_t>(n) + 1, format, again);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

// Both renderers ask this, so text and JSON show masks for the same files.
bool HasMasks(const bmp::BmpHeaderInfo& info) { return info.bitsPerPixel == 16 || info.bitsPerPixel == 32; }

const char* RowOrderName(const bmp::BmpHeaderInfo& info) {
    return info.rowOrder == kRowsTopDown ? "top-down" : "bottom-up";
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    // Unsigned, because a signed char of 0x80 or more would be negative and be taken for a control
    // byte.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

// Any other value gives "other" rather than null, so the result can go straight to a %s.
const char* CompressionName(uint32_t compression) {
    switch (compression) {
        case bmp::kCompressionNone: return "none";
        case bmp::kCompressionRle8: return "rle8";
        case bmp::kCompressionRle4: return "rle4";
        case bmp::kCompressionBitFields: return "bitfields";
        case bmp::kCompressionAlphaBitFields: return "alpha-bitfields";
        default: return "other";
    }
}

FileReport ExamineBytes(const refhost::ModuleLibrary& module, const std::string& path,
                        const std::vector<uint8_t>& bytes, uint64_t maxPixels) {
    FileReport report;
    report.path = path;
    report.metadata = ReadBmpMetadata(bytes);
    // A failed parse does not end the examination: the module's read below still gives the
    // verdict, and headersRead keeps the renderers from showing `info`.
    bmp::HeaderParse parse = bmp::ParseBmpHeaders(bytes.data(), bytes.size());
    report.headersRead = parse.status.ok();
    report.info = parse.info;
    refhost::ReceptorPlan plan;
    // The report needs only the outcome of the read, not the decoded pixels.
    plan.keepPixels = false;
    plan.maxPixels = maxPixels;
    refhost::CheckedRead read = refhost::ReadBmpChecked(module, bytes, plan);
    // A successful result is not enough: a read that recorded problems also counts as not
    // accepted.
    report.accepted = read.result == kVekOk && read.problems.empty();
    // The first match wins: a recorded refusal explains more than the result code, and the balance
    // message is left for reads that otherwise succeeded.
    if (!read.refusal.empty()) report.reason = PixelLimitReason(read.refusal);
    else if (read.result != kVekOk) report.reason = RefusalReason(bytes, read.result);
    else if (!read.problems.empty()) report.reason = "the module left host objects out of balance";
    return report;
}

FileReport Examine(const refhost::ModuleLibrary& module, const std::string& path, uint64_t maxPixels) {
    InputFile input;
    FileReport report;
    // Asks for the whole file, since ExamineBytes works from memory. On failure the error lands in
    // `reason`, while accepted and headersRead keep their false defaults, so the report still
    // renders as a refusal.
    if (!OpenInput(path, true, &input, &report.reason)) {
        report.path = path;
        return report;
    }
    return ExamineBytes(module, path, input.bytes, maxPixels);
}

std::string ReportText(const FileReport& r) {
    const bmp::BmpHeaderInfo& info = r.info;
    std::string out;
    if (r.headersRead) {
        Append(out, "%s: %d x %d, %u bits per pixel, %s, %s rows\n", r.path.c_str(), info.width, info.height,
               info.bitsPerPixel, CompressionName(info.compression), RowOrderName(info));
        Append(out, "  header       %u-byte information header, pixel data at byte %u\n", info.headerSize,
               info.pixelStart);
        // One positive value is enough, so a file that gives only the horizontal figure shows,
        // say, "300 x 0 dpi".
        if (info.xDpi > 0 || info.yDpi > 0) Append(out, "  resolution   %d x %d dpi\n", info.xDpi, info.yDpi);
        else out += "  resolution   not given\n";
        if (info.entryCount > 0)
            Append(out, "  palette      %d entries, %d important\n", info.entryCount, info.importantCount);
        else out += "  palette      none\n";
        if (HasMasks(info))
            Append(out, "  masks        red %s, green %s, blue %s, alpha %s\n", Hex(info.redMask).c_str(),
                   Hex(info.greenMask).c_str(), Hex(info.blueMask).c_str(), Hex(info.alphaMask).c_str());
        out += "  colour space " + r.metadata.colourSpace + "\n";
        if (r.metadata.profileEmbedded) Append(out, "  profile      embedded, %u bytes\n", r.metadata.profileBytes);
        else out += "  profile      none embedded\n";
    } else {
        out += r.path + ":\n";
    }
    if (r.accepted) out += "  read         yes\n";
    else out += "  refused      " + r.reason + "\n";
    return out;
}

// Each piece after the first brings its own leading comma, so optional keys can be left out
// without upsetting the syntax. Header keys need headersRead, and "reason" appears only for a
// refused file.
std::string ReportJson(const FileReport& r) {
    const bmp::BmpHeaderInfo& info = r.info;
    std::string out = "{\"file\": " + JsonString(r.path) + ", \"readable\": " + (r.accepted ? "true" : "false");
    if (r.headersRead) {
        // The compression and row order names are fixed plain words, so they need no JsonString;
        // the path, colour space and reason do.
        Append(out, ", \"width\": %d, \"height\": %d, \"bitsPerPixel\": %u, \"compression\": \"%s\"", info.width,
               info.height, info.bitsPerPixel, CompressionName(info.compression));
        Append(out, ", \"rowOrder\": \"%s\", \"headerSize\": %u, \"pixelOffset\": %u", RowOrderName(info),
               info.headerSize, info.pixelStart);
        Append(out, ", \"xDpi\": %d, \"yDpi\": %d, \"paletteEntries\": %d, \"importantColors\": %d", info.xDpi,
               info.yDpi, info.entryCount, info.importantCount);
        // Masks are quoted because JSON has no hexadecimal numbers.
        if (HasMasks(info))
            Append(out, ", \"masks\": {\"red\": \"%s\", \"green\": \"%s\", \"blue\": \"%s\", \"alpha\": \"%s\"}",
                   Hex(info.redMask).c_str(), Hex(info.greenMask).c_str(), Hex(info.blueMask).c_str(),
                   Hex(info.alphaMask).c_str());
        out += ", \"colourSpace\": " + JsonString(r.metadata.colourSpace) +
               ", \"profileEmbedded\": " + (r.metadata.profileEmbedded ? "true" : "false");
        if (r.metadata.profileEmbedded) Append(out, ", \"profileBytes\": %u", r.metadata.profileBytes);
    }
    if (!r.accepted) out += ", \"reason\": " + JsonString(r.reason);
    return out + "}";
}

}  // namespace tool
