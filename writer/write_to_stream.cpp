#include "frame/codec_instance.h"
#include "frame/host_ref.h"
#include "writer/codec_receptor.h"
#include "writer/image_writer.h"
#include "writer/options/export_options.h"
#include "writer/write_output.h"

namespace bmp {

VekResult WriteImageToStream(HostObject* owner, HostStream* stream) {
    HostRef<HostStream> given(stream);  // released last, on every path
    if (stream == nullptr || owner == nullptr) return kErrGeneric;
    const CodecInstance& codec = CodecOf(owner);
    HostPixelSource* source = codec.pixelSource;
    if (source == nullptr) return kErrGeneric;

    HostRef<IVekReceptorPixels> receptor;
    VekResult result = owner->ops->QueryInterface(owner, &kIidVekReceptorPixels, receptor.outVoid());
    if (result != kVekOk) {
        receptor.release();  // a failed call leaves nothing owned
        return result;
    }
    if (!receptor) return kErrGeneric;

    // The write in progress, for this call alone; the receptor feeds it
    // while the source pushes.
    ImageWriter write(stream, ExportOptionsOf(codec));
    ReceptorBinding binding(receptor.get(), write);
    if (!binding.bound()) return kErrGeneric;
    result = source->ops->PushPixels(source, receptor.get(), &kIidVekReceptorPixels);
    // A source that reports success without a whole image has not written one.
    if (result == kVekOk && !write.finished()) result = kErrGeneric;
    return result;
}

}  // namespace bmp
