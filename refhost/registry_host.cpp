/*
 * Makes registry entries, each a property list filed under a context, a class id and an interface
 * id. The registry holds a reference to each list until its own last release, when it gives them
 * back.
 */
#include "refhost/registry_host.h"

#include "refhost/environment.h"

namespace refhost {
namespace {

VekResult VEK_CALL RegistryCreateEntry(HostRegistry* r, uint32_t context, const VekGuid* classId, const VekGuid* iid,
                                       HostPropertyList** entry) {
    return RegistryHost::From(r)->CreateEntry(context, classId, iid, entry);
}

const HostRegistryOps kRegistryOps = {
    REFHOST_UNKNOWN_SLOTS(HostRegistry), &UnusedHostSlot, &UnusedHostSlot, &UnusedHostSlot, &UnusedHostSlot,
    &RegistryCreateEntry,
};

}  // namespace

RegistryHost::RegistryHost(Environment& env) : HostObjectBase(env, "HostRegistry"), facet_{{&kRegistryOps}, this} {}

VekResult RegistryHost::CreateEntry(uint32_t context, const VekGuid* classId, const VekGuid* iid,
                                    HostPropertyList** entry) {
    if (!CheckAlive("CreateEntry")) return kErrGeneric;
    if (classId == nullptr || iid == nullptr || entry == nullptr) {
        env_.ledger().Misuse(id_, "CreateEntry with a null id or cell");
        return kErrGeneric;
    }
    // Asked after the null checks, so bad arguments are recorded as misuse even where a fault is
    // planned.
    FaultDecision fault = env_.faults().Next(HostOp::CreateEntry);
    if (fault.fail) return fault.code;
    PropertyListHost& list = env_.Make<PropertyListHost>("RegistryEntry");
    // The ids are copied, so the caller's need not outlive the call. The caller receives the list
    // pointer without an added reference: the one reference stays with the registry.
    entries_.push_back({context, *classId, *iid, &list});
    *entry = list.get();
    return kVekOk;
}

void RegistryHost::OnLastRelease() {
    // The entries belong to the registry and go with it.
    for (RegistryEntry& entry : entries_) entry.list->Release();
}

}  // namespace refhost
