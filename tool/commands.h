// The commands of the bmpcodec program. Each takes its own arguments (after
// the command name) and returns the process exit status.
#pragma once

#include <string>
#include <vector>

namespace tool {

struct GlobalOptions {
    std::string modulePath;  // the module to load; empty: the one beside the program
};

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* summary;
    int (*run)(const GlobalOptions& options, const Args& args);
};

const std::vector<Command>& Commands();

int RunClasses(const GlobalOptions& options, const Args& args);
int RunRegister(const GlobalOptions& options, const Args& args);
int RunDecode(const GlobalOptions& options, const Args& args);
int RunEncode(const GlobalOptions& options, const Args& args);
int RunInfo(const GlobalOptions& options, const Args& args);
int RunSamples(const GlobalOptions& options, const Args& args);

}  // namespace tool
