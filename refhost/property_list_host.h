// HostPropertyList with typed values under string keys, in the order they
// were first set, and the factory that makes new lists.
#pragma once

#include "refhost/host_object.h"

#include <optional>
#include <utility>
#include <vector>

namespace refhost {

struct PropertyValue {
    int32_t type = 0;
    std::vector<uint8_t> bytes;  // strings include their NUL
};

class PropertyListHost : public HostObjectBase {
public:
    explicit PropertyListHost(Environment& env, const char* kind = "HostPropertyList");
    HostPropertyList* get() { return &facet_.iface; }
    static PropertyListHost* From(HostPropertyList* list) { return ImplOf<PropertyListHost>(list); }

    VekResult Get(int32_t type, void* value, uint32_t size, const char* key);
    VekResult Set(int32_t type, const void* value, uint32_t size, const char* key);

    // For tests and tools: what the list holds.
    const std::vector<std::pair<std::string, PropertyValue>>& properties() const { return properties_; }
    const PropertyValue* Find(const std::string& key) const;
    std::optional<int32_t> Int(const std::string& key) const;
    std::optional<std::string> String(const std::string& key) const;
    std::optional<bool> Bool(const std::string& key) const;
    void SetInt(const std::string& key, int32_t value);

private:
    void Store(const std::string& key, PropertyValue property);

    Facet<HostPropertyList> facet_;
    std::vector<std::pair<std::string, PropertyValue>> properties_;
};

class PropertyListFactoryHost : public HostObjectBase {
public:
    explicit PropertyListFactoryHost(Environment& env);
    HostPropertyListFactory* get() { return &facet_.iface; }
    static PropertyListFactoryHost* From(HostPropertyListFactory* f) { return ImplOf<PropertyListFactoryHost>(f); }
    VekResult CreateList(HostPropertyList** out);

private:
    Facet<HostPropertyListFactory> facet_;
};

}  // namespace refhost
