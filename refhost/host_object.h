// Base of every reference-counted object the reference host hands to the
// module. The C table the module sees sits in a Facet: the table pointer,
// then a pointer back to the C++ object. Counts live in the ledger; an object
// stays in memory after its last release (until its environment ends), so a
// late call on it is caught and recorded instead of touching freed memory.
#pragma once

#include "host/codec_interfaces.h"
#include "refhost/ledger.h"

#include <string>

namespace refhost {

class Environment;

class HostObjectBase {
public:
    HostObjectBase(Environment& env, const std::string& kind, bool isStream = false);
    virtual ~HostObjectBase() = default;
    HostObjectBase(const HostObjectBase&) = delete;
    HostObjectBase& operator=(const HostObjectBase&) = delete;

    uint32_t AddRef();
    uint32_t Release();
    // False, with the misuse recorded, when the object has no reference left.
    bool CheckAlive(const char* operation);

    Ledger::Id id() const { return id_; }
    Environment& env() const { return env_; }

protected:
    // Runs once, when the last reference is dropped: let go of heavy resources.
    virtual void OnLastRelease() {}

    Environment& env_;
    Ledger::Id id_;
};

template <class Iface>
struct Facet {
    Iface iface;
    HostObjectBase* object;
};

template <class Impl, class Iface>
Impl* ImplOf(Iface* iface) {
    return static_cast<Impl*>(reinterpret_cast<Facet<Iface>*>(iface)->object);
}

// Slots 0-2 of every host object: the reference host's objects answer no
// interface queries; counts go to the ledger.
template <class Iface>
VekResult VEK_CALL HostQueryInterface(Iface*, const VekGuid*, void** out) {
    if (out != nullptr) *out = nullptr;
    return kErrNoInterface;
}
template <class Iface>
uint32_t VEK_CALL HostAddRef(Iface* self) {
    return ImplOf<HostObjectBase>(self)->AddRef();
}
template <class Iface>
uint32_t VEK_CALL HostRelease(Iface* self) {
    return ImplOf<HostObjectBase>(self)->Release();
}
#define REFHOST_UNKNOWN_SLOTS(Iface) \
    &::refhost::HostQueryInterface<Iface>, &::refhost::HostAddRef<Iface>, &::refhost::HostRelease<Iface>

// Fills a slot the module never calls; a call is recorded as misuse.
VekResult VEK_CALL UnusedHostSlot(void* self);

}  // namespace refhost
