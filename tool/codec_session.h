// One file through the module, as a host does it: a host session of its
// own for each file, whose ledger must balance when the file is done.
#pragma once

#include "refhost/module_library.h"
#include "tool/batch.h"
#include "tool/image.h"

#include <string>

namespace tool {

// Reads a BMP into `image`: indexed files keep their palette, 32-bit files
// whose fourth bytes are all zero come out opaque (RGB), others keep alpha.
bool DecodeBmpFile(const refhost::ModuleLibrary& module, const std::string& path, Image* image,
                   JobProgress* progress, std::string* error);

// Writes `image` as a BMP of `depth` (kDepth8 .. kDepth32Alpha) at `path`.
bool EncodeBmpFile(const refhost::ModuleLibrary& module, const Image& image, int32_t depth, const std::string& path,
                   JobProgress* progress, std::string* error);

// "8", "8rle", "16", "24", "32" to an output depth; false for anything else.
bool ParseDepth(const std::string& text, int32_t* depth);
const char* DepthName(int32_t depth);

}  // namespace tool
