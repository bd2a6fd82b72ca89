// The read table: every decode path through the module, beside Wuffs,
// stb_image and a memcpy of the output bytes, with the goals of each path.
#pragma once

#include "refhost/module_library.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Prints the table of one image size (the paths whose names hold `only`)
// and returns how many goals it missed. With a baseline module (an earlier build), its rates are measured in the
// same runs, for the goals that are stated against it.
int RunReadTable(const refhost::ModuleLibrary& module, const refhost::ModuleLibrary* baseline, int32_t width,
                 int32_t height, int runs, const std::string& only);

// The paths, and their contenders, by name; `times` runs of one of them.
std::vector<std::string> ReadPathNames();
std::vector<std::string> ReadContenderNames();
bool RunReadOnce(const refhost::ModuleLibrary& module, const std::string& path, const std::string& contender,
                 int32_t width, int32_t height, int times);

}  // namespace bench
