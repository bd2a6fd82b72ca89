// The write table: every output depth through the module into a memory
// stream, beside stb_image_write's 24-bit BMP writer, and the dither's cost
// a pixel on narrow rows against wide ones.
#pragma once

#include "refhost/module_library.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Prints the table of one image size (the paths whose names hold `only`)
// and returns how many goals it missed.
int RunWriteTable(const refhost::ModuleLibrary& module, int32_t width, int32_t height, int runs,
                  const std::string& only);
// Prints the dither's rates on 640- and 2560-wide rows; 1 when narrow rows
// cost more a pixel, else 0.
int RunDitherWidths(const refhost::ModuleLibrary& module, int runs);

std::vector<std::string> WritePathNames();
std::vector<std::string> WriteContenderNames();
bool RunWriteOnce(const refhost::ModuleLibrary& module, const std::string& path, const std::string& contender,
                  int32_t width, int32_t height, int times);

}  // namespace bench
