// One codec instance, made as a host makes it: a block of the size the
// class table reports, a filled six-word header, InitInstance; and on the
// way out DestroyInstance, then the block is freed. The block's own
// reference count is kept in the ledger, so a test sees every owner
// reference that interface objects take and drop.
#pragma once

#include "host/host_ref.hpp"
#include "refhost/environment.h"

#include <functional>

namespace refhost {

class Instance {
public:
    // The result of making the instance is in initResult(); use only when 0.
    explicit Instance(Environment& env);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    VekResult initResult() const { return initResult_; }
    HostObject* object() const { return block_; }
    uint32_t blockSize() const { return blockSize_; }
    Environment& env() const { return env_; }
    // References on the instance block; the host's own is one of them.
    int32_t refCount() const { return env_.ledger().RefCount(id_); }

    // An interface of this instance, from DllGetInterface.
    template <class T>
    vek::HostRef<T> Get(const VekGuid& iid, VekResult* result = nullptr) {
        void* out = nullptr;
        VekResult r = env_.module().GetInterface(block_, &kCodecClassId, &iid, &out);
        if (result != nullptr) *result = r;
        return vek::HostRef<T>(r == kVekOk ? static_cast<T*>(out) : nullptr);
    }

    // The operations of the block's header table.
    VekResult QueryInterface(const VekGuid* iid, void** out);
    uint32_t AddRef();
    uint32_t Release();

    // Runs inside every Release of the block, before the count drops: lets a
    // test look at the module while the module is still calling the host.
    std::function<void()> onRelease;

private:
    Environment& env_;
    Ledger::Id id_;
    HostObject* block_ = nullptr;
    uint32_t blockSize_ = 0;
    VekDestroyInstanceFn destroy_ = nullptr;
    VekResult initResult_ = kErrGeneric;
};

}  // namespace refhost
