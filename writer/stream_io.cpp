/*
 * Turns the stream's result code and its count of bytes written into a single result.
 */
#include "writer/stream_io.h"

#include "format/bmp_format.h"

namespace bmp {

VekResult WriteExactly(HostStream* stream, const void* bytes, uint32_t count) {
    uint32_t written = 0;
    VekResult result = stream->ops->Write(stream, bytes, count, &written);
    if (result != kVekOk) return result;
    // A stream can report success after a short write, so the count is compared too.
    return written == count ? kVekOk : kErrGeneric;
}

VekResult WriteExactlyAt(HostStream* stream, int32_t position, const void* bytes, uint32_t count) {
    VekResult result = stream->ops->SetPosition(stream, position);
    if (result != kVekOk) return result;
    return WriteExactly(stream, bytes, count);
}

// The position is left just after the value, so later appending must set it again.
VekResult PatchValueAt(HostStream* stream, int32_t position, uint32_t value) {
    uint8_t bytes[4];
    StoreLittle(bytes, value, 4);
    return WriteExactlyAt(stream, position, bytes, 4);
}

}  // namespace bmp
