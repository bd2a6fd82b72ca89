#include "frame/host_ref.h"
#include "writer/write_output.h"

#include <cstdio>

namespace bmp {
namespace {

// The stream WriteToFile made: flushed, closed and released in that order on
// every path, whether or not it was opened.
class OutputFileStream {
public:
    OutputFileStream() = default;
    ~OutputFileStream() {
        if (HostStream* stream = ref_.get()) {
            stream->ops->Flush(stream);
            stream->ops->Close(stream);
        }
    }
    OutputFileStream(const OutputFileStream&) = delete;
    OutputFileStream& operator=(const OutputFileStream&) = delete;

    HostStream* get() const { return ref_.get(); }
    HostStream** out() { return ref_.out(); }

private:
    HostRef<HostStream> ref_;
};

// Removes the file and makes it again, empty, so that a shorter BMP leaves no
// old bytes behind. The outcome is not looked at: the stream reports any real
// failure.
void EmptyFile(const char* path) {
    std::remove(path);
    if (std::FILE* file = std::fopen(path, "w")) std::fclose(file);
}

}  // namespace

VekResult WriteImageToFile(IVekWriter* writer, HostCallback* callback, const FileReference* file) {
    if (file == nullptr) return kErrGeneric;
    HostRef<HostFileServices> files;
    VekResult result = CreateService(callback, kIidHostFileServices, files);
    if (result != kVekOk) return result;

    if (file->kind == kFileRefPath) {
        char path[kFilePathBufferSize] = {};
        result = files->ops->GetFilePath(files.get(), file->value, kFilePathBufferSize, path);
        if (result != kVekOk) return result;
        path[kFilePathBufferSize - 1] = '\0';
        EmptyFile(path);
    }

    OutputFileStream stream;
    result = files->ops->CreateFileStream(files.get(), file, stream.out());
    if (result != kVekOk) return result;
    if (stream.get() == nullptr) return kErrGeneric;

    // A second reference, the one WriteToStream takes over.
    stream.get()->ops->AddRef(stream.get());
    HostRef<HostStream> handedOver(stream.get());
    result = stream.get()->ops->Open(stream.get(), kStreamWrite, kStreamOpenFlag);
    if (result != kVekOk) return result;
    return writer->ops->WriteToStream(writer, handedOver.release());
}

}  // namespace bmp
