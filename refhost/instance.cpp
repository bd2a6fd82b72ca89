/*
 * Allocates the block, fills its header and lets the module initialise it, then serves the block's
 * reference calls. Those arrive through kBlockOps, find the Instance by way of hostWord1 and end
 * in the ledger. The destructor checks the count, has the module destroy its part and frees the
 * memory, so interfaces must be dropped before the Instance goes.
 */
#include "refhost/instance.h"

#include <cstdlib>
#include <cstring>

namespace refhost {
namespace {

// Word 1 of the header, which belongs to the host, leads back to the Instance.
Instance* InstanceOf(HostObject* block) { return static_cast<Instance*>(block->hostWord1); }

VekResult VEK_CALL BlockQueryInterface(HostObject* self, const VekGuid* iid, void** out) {
    return InstanceOf(self)->QueryInterface(iid, out);
}
uint32_t VEK_CALL BlockAddRef(HostObject* self) { return InstanceOf(self)->AddRef(); }
uint32_t VEK_CALL BlockRelease(HostObject* self) { return InstanceOf(self)->Release(); }

const HostObjectOps kBlockOps = {&BlockQueryInterface, &BlockAddRef, &BlockRelease};

}  // namespace

Instance::Instance(Environment& env) : env_(env), id_(env.ledger().Register("Instance", false)) {
    VekInitInstanceFn init = nullptr;
    initResult_ = env_.module().GetClassForm(&kCodecClassId, &blockSize_, &init, &destroy_);
    if (initResult_ != kVekOk) return;
    // The header is written below, so a smaller block would be overrun.
    if (blockSize_ < sizeof(HostObject) || init == nullptr || destroy_ == nullptr) {
        initResult_ = kErrGeneric;
        return;
    }
    // Zeroed memory, so the part behind the header starts out as zeros for the module.
    block_ = static_cast<HostObject*>(std::calloc(1, blockSize_));
    if (block_ == nullptr) {
        initResult_ = kErrOutOfMemory;
        return;
    }
    block_->ops = &kBlockOps;
    block_->hostWord1 = this;
    block_->callback = env_.callback().get();
    block_->allocator = env_.allocator().get();
    // init receives nothing but the block, so the table, back pointer, callback and allocator must
    // be in place before it runs.
    initResult_ = init(block_);
}

Instance::~Instance() {
    if (block_ != nullptr) {
        // One reference is the host's own: a count of 3 is reported as 2 still held.
        if (refCount() != 1)
            env_.ledger().Misuse(id_, "instance destroyed while interface objects hold " +
                                          std::to_string(refCount() - 1) + " reference(s) on it");
        // The module only destroys what it initialised successfully; the memory is the host's and
        // is freed either way.
        if (initResult_ == kVekOk) destroy_(block_);
        std::free(block_);
    }
    env_.ledger().Release(id_);
}

VekResult Instance::QueryInterface(const VekGuid* iid, void** out) {
    if (out == nullptr) return kErrGeneric;
    *out = nullptr;
    if (iid == nullptr) return kErrGeneric;
    return env_.module().GetInterface(block_, &kCodecClassId, iid, out);
}

uint32_t Instance::AddRef() {
    env_.ledger().AddRef(id_);
    return static_cast<uint32_t>(refCount());
}

// Reaching 0 here frees nothing, since the block's lifetime belongs to the destructor.
uint32_t Instance::Release() {
    if (onRelease) onRelease();
    return static_cast<uint32_t>(env_.ledger().Release(id_));
}

}  // namespace refhost
