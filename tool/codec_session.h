// One file through the module, as a host does it: a host session of its
// own for each file, whose ledger must balance when the file is done.
#pragma once

#include "refhost/environment.h"
#include "refhost/module_library.h"
#include "tool/batch.h"
#include "tool/image.h"
#include "tool/image_writer.h"
#include "tool/input_file.h"
#include "tool/output_file.h"

#include <string>

namespace tool {

// Reads a BMP and writes its image with `writer`, with what its headers say
// beyond the pixels (resolution, colour space, profile): indexed files keep
// their palette; a 32-bit file whose fourth bytes are all zero and whose
// header names no alpha mask comes out opaque (RGB), as that byte is unused
// there. A top-down file of colours the header settles is written row by row
// as the module delivers it, holding no image; any other is assembled first,
// once (a bottom-up file's rows come bottom row first), and written from
// there. `described` gets the image's size, kind and palette, not its pixels.
// An image of more than `maxPixels` pixels is refused when the module
// announces it.
bool DecodeBmpTo(const refhost::ModuleLibrary& module, const InputFile& input, ImageWriter& writer,
                 JobProgress* progress, Image* described, uint64_t maxPixels, std::string* error);

struct EncodeSettings {
    int32_t depth = 3;            // kDepth8 .. kDepth32Alpha
    bool alphaBitFields = false;  // 32 bits: the header with bit fields and sRGB
};

// Sets the writer's export options: the depth's two properties, and the
// alpha bit fields.
VekResult SetExportOptions(refhost::Environment& env, IVekWriter* writer, const EncodeSettings& settings);

// A resolution in pixels per metre as whole dots per inch, as the image
// given to the module carries it.
int32_t DotsPerInch(int32_t pixelsPerMetre);

// Writes `image` as a BMP through the module into `output`: a file stream
// on its temporary file, or a memory stream for a direct output.
bool EncodeBmp(const refhost::ModuleLibrary& module, Image image, const EncodeSettings& settings,
               PendingOutput& output, JobProgress* progress, std::string* error);

}  // namespace tool
