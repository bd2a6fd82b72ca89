// Writing the image of the instance's pixel source into a stream or a file.
#pragma once

#include "host/codec_interfaces.h"

namespace bmp {

// Takes over one reference on `stream` (an open stream) and releases it
// before returning, on every path. Hands the instance's own receptor to the
// pixel source's PushPixels; the BMP starts where the stream stands. Success
// only when the source pushed a whole image through the receptor.
VekResult WriteImageToStream(HostObject* owner, HostStream* stream);

// Empties the file (for a path reference), opens a stream on it for writing
// and writes through the writer's own WriteToStream slot. The stream is
// flushed, closed and released on every path once it exists.
VekResult WriteImageToFile(IVekWriter* writer, HostCallback* callback, const FileReference* file);

}  // namespace bmp
