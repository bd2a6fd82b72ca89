#include "frame/host_ref.h"
#include "writer/target_file.h"
#include "writer/write_output.h"

namespace bmp {
namespace {

// The stream WriteToFile made. Finish flushes and closes it and reports the
// first failure: bytes that may not have reached the file make a failed
// write. On every other path it is flushed and closed all the same, results
// unseen, before it is released.
class OutputFileStream {
public:
    OutputFileStream() = default;
    ~OutputFileStream() {
        if (HostStream* stream = ref_.get(); stream != nullptr && !finished_) {
            stream->ops->Flush(stream);
            stream->ops->Close(stream);
        }
    }
    OutputFileStream(const OutputFileStream&) = delete;
    OutputFileStream& operator=(const OutputFileStream&) = delete;

    HostStream* get() const { return ref_.get(); }
    HostStream** out() { return ref_.out(); }

    VekResult Finish() {
        HostStream* stream = ref_.get();
        finished_ = true;
        const VekResult flushed = stream->ops->Flush(stream);
        const VekResult closed = stream->ops->Close(stream);
        return flushed != kVekOk ? flushed : closed;
    }

private:
    HostRef<HostStream> ref_;
    bool finished_ = false;
};

}  // namespace

VekResult WriteImageToFile(IVekWriter* writer, HostCallback* callback, const FileReference* file) {
    if (file == nullptr) return kErrGeneric;
    HostRef<HostFileServices> files;
    VekResult result = CreateService(callback, kIidHostFileServices, files);
    if (result != kVekOk) return result;

    // Declared before the stream, so that the stream is closed before a
    // failed write puts the old file back.
    TargetFile target;
    if (file->kind == kFileRefPath) {
        char path[kFilePathBufferSize] = {};
        result = files->ops->GetFilePath(files.get(), file->value, kFilePathBufferSize, path);
        if (result != kVekOk) return result;
        path[kFilePathBufferSize - 1] = '\0';
        result = target.Prepare(path);
        if (result != kVekOk) return result;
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
    result = writer->ops->WriteToStream(writer, handedOver.release());
    if (result != kVekOk) return result;
    result = stream.Finish();
    if (result != kVekOk) return result;
    target.Keep();
    return kVekOk;
}

}  // namespace bmp
