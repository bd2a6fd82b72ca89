// The module's owners for host objects: a StreamRef closes its stream, before
// the release, when it was opened through it; CreateService obtains a service.
#pragma once

#include "host/host_ref.hpp"

namespace bmp {

using vek::HostRef;

// A stream owner that remembers whether the stream was opened, so that it is
// closed before its reference is dropped; a stream whose Open failed is only
// released.
class StreamRef {
public:
    StreamRef() = default;
    ~StreamRef() { reset(); }
    StreamRef(const StreamRef&) = delete;
    StreamRef& operator=(const StreamRef&) = delete;

    HostStream* get() const { return stream_.get(); }
    HostStream** out() {
        reset();
        return stream_.out();
    }

    VekResult Open(int32_t mode) {
        VekResult result = stream_->ops->Open(stream_.get(), mode, kStreamOpenFlag);
        opened_ = (result == kVekOk);
        return result;
    }
    void reset() {
        if (opened_ && stream_) stream_->ops->Close(stream_.get());
        opened_ = false;
        stream_.reset();
    }

private:
    HostRef<HostStream> stream_;
    bool opened_ = false;
};

// Obtains one of the host's services through the instance's callback.
template <class Service>
VekResult CreateService(HostCallback* callback, const VekGuid& iid, HostRef<Service>& service) {
    if (callback == nullptr) return kErrGeneric;
    VekResult result = callback->ops->CreateHostObject(callback, &kHostServiceClassId, &iid, service.outVoid());
    if (result == kVekOk && !service) return kErrGeneric;
    if (result != kVekOk) service.release();  // a failed call leaves nothing owned
    return result;
}

}  // namespace bmp
