// HostRegistry: entries made under a class and interface id; each entry is a
// property list that belongs to the registry.
#pragma once

#include "refhost/property_list_host.h"

#include <vector>

namespace refhost {

struct RegistryEntry {
    uint32_t context;
    VekGuid classId;
    VekGuid iid;
    PropertyListHost* list;
};

class RegistryHost : public HostObjectBase {
public:
    explicit RegistryHost(Environment& env);
    HostRegistry* get() { return &facet_.iface; }
    static RegistryHost* From(HostRegistry* r) { return ImplOf<RegistryHost>(r); }

    VekResult CreateEntry(uint32_t context, const VekGuid* classId, const VekGuid* iid, HostPropertyList** entry);
    const std::vector<RegistryEntry>& entries() const { return entries_; }

protected:
    void OnLastRelease() override;

private:
    Facet<HostRegistry> facet_;
    std::vector<RegistryEntry> entries_;
};

}  // namespace refhost
