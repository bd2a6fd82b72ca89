#include "frame/codec_instance.h"
#include "frame/host_ref.h"
#include "rle/rle_codec.h"
#include "writer/row_buffer.h"
#include "writer/write_output.h"

namespace bmp {
namespace {

// The instance's part in one write: the stream is the instance's while the
// source pushes, the row buffer serves every row, and whatever the write
// leaves (an encoder of an abandoned image) goes before the stream is given
// back.
class WriteInProgress {
public:
    WriteInProgress(CodecInstance& codec, HostStream* stream) : codec_(codec), rows_(codec) {
        codec_.stream = stream;
        codec_.ownsStream = 0;
        codec_.imageState = kImageIdle;
    }
    ~WriteInProgress() {
        delete codec_.rleCodec;
        codec_.rleCodec = nullptr;
        codec_.imageState = kImageIdle;
        codec_.stream = nullptr;
    }
    WriteInProgress(const WriteInProgress&) = delete;
    WriteInProgress& operator=(const WriteInProgress&) = delete;

    bool finishedImage() const { return codec_.imageState == kImageDone; }

private:
    CodecInstance& codec_;
    WriteRowBuffer rows_;
};

}  // namespace

VekResult WriteImageToStream(HostObject* owner, HostStream* stream) {
    HostRef<HostStream> given(stream);  // released last, on every path
    if (stream == nullptr || owner == nullptr) return kErrGeneric;
    CodecInstance& codec = CodecOf(owner);
    // One write at a time on an instance; the source must have been set.
    if (codec.stream != nullptr || codec.pixelSource == nullptr) return kErrGeneric;

    HostRef<IVekReceptorPixels> receptor;
    VekResult result = owner->ops->QueryInterface(owner, &kIidVekReceptorPixels, receptor.outVoid());
    if (result != kVekOk) {
        receptor.release();  // a failed call leaves nothing owned
        return result;
    }
    if (!receptor) return kErrGeneric;

    HostPixelSource* source = codec.pixelSource;
    WriteInProgress write(codec, stream);
    result = source->ops->PushPixels(source, receptor.get(), &kIidVekReceptorPixels);
    // A source that reports success without a whole image has not written one.
    if (result == kVekOk && !write.finishedImage()) result = kErrGeneric;
    return result;
}

}  // namespace bmp
