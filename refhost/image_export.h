// Exporting an image through the module as a host does it: an instance, its
// writer, the export options for an output depth, the pixel source, then
// WriteToStream on a memory stream or WriteToFile on a path.
#pragma once

#include "refhost/environment.h"
#include "refhost/pixel_source_host.h"
#include "refhost/stream_host.h"

#include <string>

namespace refhost {

// The export option properties a host sets for an output depth (24 and 0
// for a value outside kDepth8..kDepth32Alpha).
struct DepthProperties {
    int32_t bits;
    int32_t compression;
};
DepthProperties PropertiesOf(int32_t depth);

// The colour the module's reader gives back for a pixel of colour `c`
// written at `depth`: exact at 24 and 32 bits, at 16 the top 5 bits of each
// component repeated into the low 3. Alpha stays only at 32 bits from rows
// that had it (`rowsHadAlpha`); elsewhere it is 255.
Rgba WrittenColour(Rgba c, int32_t depth, bool rowsHadAlpha);

// Sets the writer's output depth through a host property list.
VekResult SetOutputDepth(Environment& env, IVekWriter* writer, int32_t depth);

// The host's side of WriteToStream on memory: a memory stream opened for
// writing and positioned at `startAt`, one reference handed to the writer;
// the host then closes and releases its own.
VekResult WriteToMemory(Environment& env, IVekWriter* writer, const MemoryFilePtr& file, int32_t startAt = 0);
// The same on a new, unopened stream of the host's (its reference is released).
VekResult WriteToHostStream(StreamHost& stream, IVekWriter* writer, int32_t startAt = 0);

// Writes the source's image at `depth` through a new instance of the module.
VekResult ExportToMemory(Environment& env, PixelSourceHost& source, int32_t depth, const MemoryFilePtr& file);
VekResult ExportToFile(Environment& env, PixelSourceHost& source, int32_t depth, const std::string& path);

// The same with a pixel source of the default offer, made and released here.
VekResult ExportImage(Environment& env, const SourceImage& image, int32_t depth, const MemoryFilePtr& file);
VekResult ExportImageToFile(Environment& env, const SourceImage& image, int32_t depth, const std::string& path);

}  // namespace refhost
