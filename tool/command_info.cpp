// `bmpcodec info`: what each file's headers say, and whether the module
// reads it; for a file the module refuses, why, in plain words.
#include "reader/inspect/headers_in_memory.h"
#include "refhost/read_bmp.h"
#include "tool/command_line.h"
#include "tool/bmp_metadata.h"
#include "tool/commands.h"
#include "tool/input_file.h"
#include "tool/interruption.h"
#include "tool/platform.h"
#include "tool/module_loading.h"
#include "tool/refusal_reason.h"

#include <cstdio>
#include <string>

namespace tool {
namespace {

const char kInfoUsage[] =
    "usage: bmpcodec info [--json] FILE.bmp|FOLDER...\n"
    "\n"
    "Prints what each BMP's headers say (size, bits per pixel, compression, row\n"
    "order, resolution, palette, bit-field masks, colour space and profile) and\n"
    "whether the module reads it; for a file it refuses, the reason. A folder\n"
    "stands for its .bmp files; - is standard input.\n"
    "The exit status is 0 only when the module reads every file.\n"
    "\n"
    "  --json   one JSON array, an object per file, for scripts\n";

struct FileReport {
    std::string path;
    bool headersRead = false;
    bmp::BmpHeaderInfo info;
    BmpMetadata metadata;
    bool accepted = false;
    std::string reason;
};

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

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

bool HasMasks(const bmp::BmpHeaderInfo& info) { return info.bitsPerPixel == 16 || info.bitsPerPixel == 32; }

FileReport Examine(const refhost::ModuleLibrary& module, const std::string& path) {
    FileReport report;
    report.path = path;
    InputFile input;
    if (!OpenInput(path, true, &input, &report.reason)) return report;
    const std::vector<uint8_t>& bytes = input.bytes;
    report.metadata = ReadBmpMetadata(bytes);
    bmp::HeaderParse parse = bmp::ParseBmpHeaders(bytes.data(), bytes.size());
    report.headersRead = parse.status.ok();
    report.info = parse.info;
    refhost::ReceptorPlan plan;
    plan.keepPixels = false;
    refhost::CheckedRead read = refhost::ReadBmpChecked(module, bytes, plan);
    report.accepted = read.result == kVekOk && read.problems.empty();
    if (read.result != kVekOk) report.reason = RefusalReason(bytes, read.result);
    else if (!read.problems.empty()) report.reason = "the module left host objects out of balance";
    return report;
}

void PrintText(const FileReport& r) {
    const bmp::BmpHeaderInfo& info = r.info;
    if (r.headersRead) {
        std::printf("%s: %d x %d, %u bits per pixel, %s, %s rows\n", r.path.c_str(), info.width, info.height,
                    info.bitsPerPixel, CompressionName(info.compression),
                    info.rowOrder == kRowsTopDown ? "top-down" : "bottom-up");
        std::printf("  header       %u-byte information header, pixel data at byte %u\n", info.headerSize,
                    info.pixelStart);
        if (info.xDpi > 0 || info.yDpi > 0) std::printf("  resolution   %d x %d dpi\n", info.xDpi, info.yDpi);
        else std::printf("  resolution   not given\n");
        if (info.entryCount > 0)
            std::printf("  palette      %d entries, %d important\n", info.entryCount, info.importantCount);
        else std::printf("  palette      none\n");
        if (HasMasks(info))
            std::printf("  masks        red %s, green %s, blue %s, alpha %s\n", Hex(info.redMask).c_str(),
                        Hex(info.greenMask).c_str(), Hex(info.blueMask).c_str(), Hex(info.alphaMask).c_str());
        std::printf("  colour space %s\n", r.metadata.colourSpace.c_str());
        if (r.metadata.profileEmbedded) std::printf("  profile      embedded, %u bytes\n", r.metadata.profileBytes);
        else std::printf("  profile      none embedded\n");
    } else {
        std::printf("%s:\n", r.path.c_str());
    }
    if (r.accepted) std::printf("  read         yes\n");
    else std::printf("  refused      %s\n", r.reason.c_str());
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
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

void PrintJson(const FileReport& r, bool last) {
    const bmp::BmpHeaderInfo& info = r.info;
    std::printf("  {\"file\": %s, \"readable\": %s", JsonString(r.path).c_str(), r.accepted ? "true" : "false");
    if (r.headersRead) {
        std::printf(", \"width\": %d, \"height\": %d, \"bitsPerPixel\": %u, \"compression\": \"%s\"", info.width,
                    info.height, info.bitsPerPixel, CompressionName(info.compression));
        std::printf(", \"rowOrder\": \"%s\", \"headerSize\": %u, \"pixelOffset\": %u",
                    info.rowOrder == kRowsTopDown ? "top-down" : "bottom-up", info.headerSize, info.pixelStart);
        std::printf(", \"xDpi\": %d, \"yDpi\": %d, \"paletteEntries\": %d, \"importantColors\": %d", info.xDpi,
                    info.yDpi, info.entryCount, info.importantCount);
        if (HasMasks(info))
            std::printf(", \"masks\": {\"red\": \"%s\", \"green\": \"%s\", \"blue\": \"%s\", \"alpha\": \"%s\"}",
                        Hex(info.redMask).c_str(), Hex(info.greenMask).c_str(), Hex(info.blueMask).c_str(),
                        Hex(info.alphaMask).c_str());
        std::printf(", \"colourSpace\": %s, \"profileEmbedded\": %s", JsonString(r.metadata.colourSpace).c_str(),
                    r.metadata.profileEmbedded ? "true" : "false");
        if (r.metadata.profileEmbedded) std::printf(", \"profileBytes\": %u", r.metadata.profileBytes);
    }
    if (!r.accepted) std::printf(", \"reason\": %s", JsonString(r.reason).c_str());
    std::printf("}%s\n", last ? "" : ",");
}

}  // namespace

int RunInfo(const GlobalOptions& options, const Args& args) {
    CommandLine line;
    std::string error;
    OptionSet allowed;
    allowed.json = true;
    if (!ParseCommandLine(args, allowed, &line, &error)) return UsageError("info", error);
    if (!line.help && line.positional.empty()) return UsageError("info", "no file given");
    if (line.help) {
        std::fputs(kInfoUsage, stdout);
        return 0;
    }
    std::vector<std::string> files;
    if (!ExpandInputs(line.positional, {".bmp", ".dib"}, &files, &error)) return Failure(error);
    auto module = LoadModuleOrComplain(options);
    if (!module) return 1;
    bool all = true;
    if (line.json) std::printf("[\n");
    for (size_t i = 0; i < files.size(); ++i) {
        if (interruption::Requested()) return platform::InterruptedStatus();
        FileReport report = Examine(*module, files[i]);
        all = all && report.accepted;
        if (line.json) PrintJson(report, i + 1 == files.size());
        else PrintText(report);
    }
    if (line.json) std::printf("]\n");
    return all ? 0 : 1;
}

}  // namespace tool
