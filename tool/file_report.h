// What one BMP's headers say and whether the module reads it, for `bmpcodec
// info` and for the Python package's info(): the headers come from the
// module's own parser, the verdict from a read through the loaded module.
#pragma once

#include "reader/bmp_header.h"
#include "refhost/module_library.h"
#include "refhost/pixel_receptor_host.h"
#include "tool/bmp_metadata.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

struct FileReport {
    std::string path;
    bool headersRead = false;
    bmp::BmpHeaderInfo info;
    BmpMetadata metadata;
    bool accepted = false;
    std::string reason;  // why the file is refused; empty when it is read
};

// The file at `path` ("-": standard input); a file that cannot be read is
// refused with the reason, and so is an image of more than `maxPixels`.
FileReport Examine(const refhost::ModuleLibrary& module, const std::string& path,
                   uint64_t maxPixels = refhost::ReceptorPlan::kDefaultMaxPixels);
// A file already in memory, reported under `path`.
FileReport ExamineBytes(const refhost::ModuleLibrary& module, const std::string& path,
                        const std::vector<uint8_t>& bytes,
                        uint64_t maxPixels = refhost::ReceptorPlan::kDefaultMaxPixels);

// "none", "rle8", "rle4", "bitfields", "alpha-bitfields" or "other".
const char* CompressionName(uint32_t compression);

// The report as one JSON object (the form of `bmpcodec info --json`).
std::string ReportJson(const FileReport& report);
// The report as the indented text of `bmpcodec info`.
std::string ReportText(const FileReport& report);

}  // namespace tool
