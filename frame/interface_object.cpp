#include "frame/interface_object.h"

#include "frame/abi_guard.h"
#include "frame/new_handler.h"

#include <atomic>
#include <cstring>

namespace bmp {
namespace {

std::atomic<int32_t> liveObjects{0};

int32_t AtomicAdd(int32_t* value, int32_t delta) {
    return __atomic_add_fetch(value, delta, __ATOMIC_ACQ_REL);
}

}  // namespace

int32_t LiveObjectCount() { return liveObjects.load(std::memory_order_acquire); }

void* AllocateRetrying(uint32_t size, HostAllocator* allocator) {
    for (;;) {
        if (void* block = allocator->ops->Allocate(allocator, size)) return block;
        if (!RunNewHandler(size)) return nullptr;
    }
}

VekResult NewInterfaceObject(HostObject* owner, const void* table, void** out, uint32_t objectBytes) {
    if (out == nullptr) return kErrGeneric;
    *out = nullptr;
    if (owner == nullptr || owner->allocator == nullptr) return kErrGeneric;
    void* block = AllocateRetrying(objectBytes, owner->allocator);
    if (block == nullptr) return kErrOutOfMemory;
    std::memset(block, 0, objectBytes);
    auto* object = static_cast<InterfaceObject*>(block);
    object->table = table;
    object->owner = owner;
    object->refCount = 1;
    // One owner reference for the object's existence, one for its first reference.
    owner->ops->AddRef(owner);
    owner->ops->AddRef(owner);
    liveObjects.fetch_add(1, std::memory_order_acq_rel);
    *out = object;
    return kVekOk;
}

VekResult InterfaceQueryInterface(void* self, const VekGuid* iid, void** out) {
    return Guarded([&] {
        HostObject* owner = OwnerOf(self);
        return owner->ops->QueryInterface(owner, iid, out);
    });
}

uint32_t InterfaceAddRef(void* self) {
    auto* object = static_cast<InterfaceObject*>(self);
    HostObject* owner = object->owner;
    owner->ops->AddRef(owner);
    return static_cast<uint32_t>(AtomicAdd(&object->refCount, 1));
}

uint32_t InterfaceRelease(void* self) {
    auto* object = static_cast<InterfaceObject*>(self);
    HostObject* owner = object->owner;  // read before the count can reach 0
    int32_t count = AtomicAdd(&object->refCount, -1);
    if (count == 0) {
        HostAllocator* allocator = owner->allocator;
        allocator->ops->Free(allocator, object);
        owner->ops->Release(owner);  // the reference held for the object's existence
    }
    owner->ops->Release(owner);  // the reference that came with this one of the object's own
    // Counted down last, so that DllCanUnloadNow never answers 0 while this
    // call still has work to do on the owner.
    if (count == 0) liveObjects.fetch_sub(1, std::memory_order_acq_rel);
    return static_cast<uint32_t>(count);
}

}  // namespace bmp
