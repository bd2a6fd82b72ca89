// The options the commands share, and turning inputs (files or folders)
// into jobs with their output paths.
#pragma once

#include "refhost/pixel_receptor_host.h"
#include "tool/batch.h"
#include "tool/commands.h"
#include "tool/output_file.h"

#include <string>
#include <vector>

namespace tool {

struct CommandLine {
    std::vector<std::string> positional;
    std::string outputFolder;  // -o DIR
    unsigned jobs = 0;         // -j N; 0: one per processor
    std::string depth;         // --depth
    std::string to;            // --to
    std::string header;        // --header
    bool json = false;         // --json
    bool help = false;         // --help, -h
    Verbosity verbosity = Verbosity::kNormal;  // -q, -v
    OverwritePolicy overwrite;                 // -n, --force
    uint64_t maxPixels = refhost::ReceptorPlan::kDefaultMaxPixels;  // --max-pixels
};

// Which options a command takes.
struct OptionSet {
    bool output = false, jobs = false, depth = false, to = false, json = false, header = false;
    bool overwrite = false, verbosity = false, maxPixels = false;
};

// False with a reason for an unknown option or a missing or bad value.
bool ParseCommandLine(const Args& args, const OptionSet& allowed, CommandLine* line, std::string* error);

// One line on standard error, "bmpcodec COMMAND: ERROR (see bmpcodec COMMAND
// --help)"; returns the exit status of bad arguments, 2.
int UsageError(const char* command, const std::string& error);
// A failure that is not the arguments' fault: one line, exit status 1.
int Failure(const std::string& error);

// For a command without options or arguments: -1 to go on, or the exit
// status once --help has printed `usage` or a bad argument has been named.
int CheckNoArguments(const char* command, const char* usage, const Args& args);

// Files named on the command line; a folder stands for its files with one of
// `extensions` (".bmp", ...), sorted by name.
bool ExpandInputs(const std::vector<std::string>& inputs, const std::vector<std::string>& extensions,
                  std::vector<std::string>* files, std::string* error);

// Jobs for IN OUT, or IN... -o DIR (an existing folder as OUT counts as -o):
// each output is named after its input with `extension`. "-" stands for
// standard input or output. Nothing is made on disk here.
enum class PlanStatus { kOk, kBadArguments, kFailed };
PlanStatus PlanJobs(const CommandLine& line, const std::vector<std::string>& inputExtensions,
                    const std::string& extension, std::vector<Job>* jobs, std::string* outputFolder,
                    std::string* error);

std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace tool
