// The object behind every interface the module hands out: a table, the
// instance block that owns it, and its own reference count. Identity and
// lifetime questions are forwarded to the owner.
#pragma once

#include "frame/codec_instance.h"

namespace bmp {

struct InterfaceObject {
    const void* table;
    HostObject* owner;
    int32_t refCount;  // changed atomically
};

#if VEK_PTR32
static_assert(sizeof(InterfaceObject) == 12, "an interface object is 12 bytes with 32-bit pointers");
#endif

// Interface objects of the module that exist now; DllCanUnloadNow reads it.
int32_t LiveObjectCount();

// Calls the host allocator, and while it returns null runs the process-wide
// new handler and tries again; null when no handler is installed or the
// handler gives up. A handler that throws ends the retry with that exception.
void* AllocateRetrying(uint32_t size, HostAllocator* allocator);

// Makes an interface object with `table` for `owner` and stores it (or null)
// in *out. 0, kErrOutOfMemory, or kErrGeneric for a null owner or out cell.
// An interface whose object carries more than the InterfaceObject fields
// (which come first) gives its size; the bytes after them start zero.
VekResult NewInterfaceObject(HostObject* owner, const void* table, void** out,
                             uint32_t objectBytes = sizeof(InterfaceObject));

// Slots 0-2 shared by all five interfaces.
VekResult InterfaceQueryInterface(void* self, const VekGuid* iid, void** out);
uint32_t InterfaceAddRef(void* self);
uint32_t InterfaceRelease(void* self);

// The same slots typed for each interface's table, so that every call through
// a table slot reaches a function of exactly the slot's type.
template <class Self>
VekResult VEK_CALL QueryInterfaceSlot(Self* self, const VekGuid* iid, void** out) {
    return InterfaceQueryInterface(self, iid, out);
}
template <class Self>
uint32_t VEK_CALL AddRefSlot(Self* self) {
    return InterfaceAddRef(self);
}
template <class Self>
uint32_t VEK_CALL ReleaseSlot(Self* self) {
    return InterfaceRelease(self);
}
#define BMP_UNKNOWN_SLOTS_OF(Self) &::bmp::QueryInterfaceSlot<Self>, &::bmp::AddRefSlot<Self>, &::bmp::ReleaseSlot<Self>

// The owner and its codec fields, for the operations of every interface.
inline HostObject* OwnerOf(const void* self) { return static_cast<const InterfaceObject*>(self)->owner; }
inline CodecInstance& InstanceOf(const void* self) { return CodecOf(OwnerOf(self)); }

}  // namespace bmp
