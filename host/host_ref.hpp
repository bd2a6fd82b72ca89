// C++ owner for any object with an operations table (host objects and the
// module's interfaces alike): holds one reference and releases it exactly once.
#pragma once

#include "host/codec_interfaces.h"

#include <utility>

namespace vek {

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

}  // namespace vek
