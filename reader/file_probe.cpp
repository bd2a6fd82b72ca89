/*
 * Opens the given file through the host's file service and compares two bytes; no header is
 * parsed, so success does not mean ReadBmpImage can decode it.
 */
#include "reader/file_probe.h"

#include "frame/host_ref.h"

namespace bmp {

VekResult ProbeBmpFile(HostCallback* callback, const FileReference* file) {
    if (file == nullptr) return kErrGeneric;
    HostRef<HostFileServices> files;
    VekResult result = CreateService(callback, kIidHostFileServices, files);
    if (result != kVekOk) return result;

    // Declared after `files`, so it is destroyed first on every return.
    StreamRef stream;
    result = files->ops->CreateFileStream(files.get(), file, stream.out());
    if (result != kVekOk) return result;
    if (stream.get() == nullptr) return kErrGeneric;
    result = stream.Open(kStreamRead);
    if (result != kVekOk) return result;

    uint8_t signature[2] = {0, 0};
    uint32_t got = 0;
    result = stream.get()->ops->Read(stream.get(), signature, 2, &got);
    // Tested before `result`: a read that fails short gives kErrGeneric, not the host's code.
    if (got != 2) return kErrGeneric;
    if (result != kVekOk) return result;
    return (signature[0] == 'B' && signature[1] == 'M') ? kVekOk : kProbeNotBmp;
}

}  // namespace bmp
