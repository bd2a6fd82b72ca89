/*
 * Passes reference counting on to the ledger under the object's id, and records calls that come
 * after the last release.
 */
#include "refhost/host_object.h"

#include "refhost/environment.h"

namespace refhost {

HostObjectBase::HostObjectBase(Environment& env, const std::string& kind, bool isStream)
    : env_(env), id_(env.ledger().Register(kind, isStream)) {}

uint32_t HostObjectBase::AddRef() {
    env_.ledger().AddRef(id_);
    return static_cast<uint32_t>(env_.ledger().RefCount(id_));
}

uint32_t HostObjectBase::Release() {
    // Read before the drop, because the ledger answers 0 for a surplus Release too, and
    // OnLastRelease would then run again.
    bool wasAlive = !env_.ledger().IsReleased(id_);
    int32_t count = env_.ledger().Release(id_);
    if (wasAlive && count == 0) OnLastRelease();
    return static_cast<uint32_t>(count);
}

bool HostObjectBase::CheckAlive(const char* operation) {
    if (!env_.ledger().IsReleased(id_)) return true;
    env_.ledger().Misuse(id_, std::string(operation) + " after the last Release");
    return false;
}

VekResult VEK_CALL UnusedHostSlot(void* self) {
    // The slot has no interface type, so this relies on the object pointer lying at the same
    // offset in every Facet.
    auto* object = reinterpret_cast<Facet<VekUnknown>*>(self)->object;
    object->env().ledger().Misuse(object->id(), "call of a slot the module never uses");
    return kErrGeneric;
}

}  // namespace refhost
