// Writing the image of the instance's pixel source into a stream or a file.
#pragma once

#include "host/codec_interfaces.h"

namespace bmp {

// Takes over one reference on `stream` (an open stream) and releases it
// before returning, on every path. Hands a receptor of the instance, bound to
// a write of its own, to the pixel source's PushPixels; the BMP starts where
// the stream stands. Success only when the source pushed a whole image
// through the receptor.
VekResult WriteImageToStream(HostObject* owner, HostStream* stream);

// For a path reference: moves a file already there aside and empties the
// path. Opens a stream on the file for writing and writes through the
// writer's own WriteToStream slot; the stream is flushed, closed and
// released on every path once it exists, and a failed Flush or Close fails
// the write. On failure the path holds again what it held before (nothing,
// if it held nothing); on success the moved-aside file is gone.
VekResult WriteImageToFile(IVekWriter* writer, HostCallback* callback, const FileReference* file);

}  // namespace bmp
