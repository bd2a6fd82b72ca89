// The export options of an instance and the three properties that carry
// them: "PixelFormat_BitsPerPixel" and "PixelFormat_Compression" (the output
// depth, by the rows of writer/output_depths.cpp) and
// "PixelFormat_AlphaBitFields".
#pragma once

#include "frame/codec_instance.h"
#include "writer/output_depths.h"

namespace bmp {

ExportOptions ExportOptionsOf(const CodecInstance& codec);
void StoreExportOptions(CodecInstance& codec, const ExportOptions& options);

// Reads the depth properties (the compression even when the bits are not 8)
// and, when the list has it, the alpha bit-fields option; a list without
// that one (a host that predates it) means off. The host's code, with
// *options untouched, when either depth property is missing.
VekResult ReadExportProperties(HostPropertyList* list, ExportOptions* options);

// Sets the bits, then, if that succeeded, the compression of the depth, then
// the alpha bit-fields option; the first failure, else 0.
VekResult WriteExportProperties(HostPropertyList* list, const ExportOptions& options);

// A new list from the host's property list factory, stored in *out whatever
// the cell held, with the three properties of `options`. The list stays in
// *out, the caller's, whatever the result; the result is the first failure,
// else 0.
VekResult NewExportList(HostCallback* callback, const ExportOptions& options, HostPropertyList** out);

}  // namespace bmp
