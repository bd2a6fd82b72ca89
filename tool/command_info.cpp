// `bmpcodec info`: what each file's headers say, and whether the module
// reads it; for a file the module refuses, why, in plain words.
#include "tool/command_line.h"
#include "tool/commands.h"
#include "tool/file_report.h"
#include "tool/interruption.h"
#include "tool/module_loading.h"
#include "tool/platform.h"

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
    "  --json   one JSON array, an object per file, for scripts\n"
    "  --max-pixels N  refuse images of more than N pixels (width x height;\n"
    "                  default 1073741824, 2^30)\n";

}  // namespace

// Examines the files one after another and prints each report as soon as it is made. A refused
// file does not stop the run; it only turns the final status to 1. An interruption is noticed
// between files and returns the platform's status for it.
int RunInfo(const GlobalOptions& options, const Args& args) {
    CommandLine line;
    std::string error;
    OptionSet allowed;
    allowed.json = allowed.maxPixels = true;
    if (!ParseCommandLine(args, allowed, &line, &error)) return UsageError("info", error);
    // Help is let through here, as it needs no file.
    if (!line.help && line.positional.empty()) return UsageError("info", "no file given");
    if (line.help) {
        std::fputs(kInfoUsage, stdout);
        return 0;
    }
    std::vector<std::string> files;
    // Folders are opened out in advance, so an unreadable or empty one fails before anything is
    // printed, and the number of files is known for the commas below.
    if (!ExpandInputs(line.positional, {".bmp", ".dib"}, &files, &error)) return Failure(error);
    auto module = LoadModuleOrComplain(options);
    if (!module) return 1;
    bool all = true;
    if (line.json) std::printf("[\n");
    for (size_t i = 0; i < files.size(); ++i) {
        if (interruption::Requested()) return platform::InterruptedStatus();
        FileReport report = Examine(*module, files[i], line.maxPixels);
        // Examine has already run by this point, so the short circuit skips no file.
        all = all && report.accepted;
        // JSON allows no comma after the last element: of three files, the first two lines end in
        // one.
        if (line.json) std::printf("  %s%s\n", ReportJson(report).c_str(), i + 1 == files.size() ? "" : ",");
        else std::fputs(ReportText(report).c_str(), stdout);
    }
    if (line.json) std::printf("]\n");
    return all ? 0 : 1;
}

}  // namespace tool
