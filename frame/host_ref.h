// Owners for host objects: each holds one reference and releases it exactly
// once. A StreamRef also closes its stream, before the release, when it was
// opened through it.
#pragma once

#include "host/codec_interfaces.h"

#include <utility>

namespace bmp {

template <class T>
class HostRef {
public:
    HostRef() = default;
    explicit HostRef(T* object) : object_(object) {}
    ~HostRef() { reset(); }
    HostRef(HostRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    HostRef& operator=(HostRef&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    HostRef(const HostRef&) = delete;
    HostRef& operator=(const HostRef&) = delete;

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // The cell a host call fills; whatever was held is released first.
    T** out() {
        reset();
        return &object_;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }

    T* release() { return std::exchange(object_, nullptr); }
    void reset() {
        if (T* object = std::exchange(object_, nullptr)) object->ops->Release(object);
    }

private:
    T* object_ = nullptr;
};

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
