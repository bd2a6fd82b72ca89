/*
 * Keeps a host property list as a vector of keys with typed bytes, and exposes it through a table
 * of function pointers. Each table function turns the interface pointer back into its object with
 * From and forwards the call. Get and Set check that the object is alive, ask the environment for
 * a fault decision and then look at the arguments, so an injected fault wins over a misuse report.
 * Int, String and Bool read the same store directly, with no liveness check and no fault.
 */
#include "refhost/property_list_host.h"

#include "refhost/environment.h"

#include <cstring>

namespace refhost {
namespace {

VekResult VEK_CALL ListGet(HostPropertyList* l, int32_t type, void* value, uint32_t size, const char* key) {
    return PropertyListHost::From(l)->Get(type, value, size, key);
}
VekResult VEK_CALL ListSet(HostPropertyList* l, int32_t type, const void* value, uint32_t size, const char* key) {
    return PropertyListHost::From(l)->Set(type, value, size, key);
}

// A caller reaches these functions by their place in the table, so the two unused slots must stay
// to keep Get and Set where they belong.
const HostPropertyListOps kListOps = {
    REFHOST_UNKNOWN_SLOTS(HostPropertyList), &UnusedHostSlot, &UnusedHostSlot, &ListGet, &ListSet,
};

VekResult VEK_CALL FactoryCreateList(HostPropertyListFactory* f, HostPropertyList** out) {
    return PropertyListFactoryHost::From(f)->CreateList(out);
}

const HostPropertyListFactoryOps kFactoryOps = {REFHOST_UNKNOWN_SLOTS(HostPropertyListFactory), &FactoryCreateList};

// The fixed size of each type; strings are sized by their NUL.
bool SizeFits(int32_t type, uint32_t size) {
    // A string passes with any size, even 0, because Set measures it itself. A type outside these
    // four is refused, so Set cannot store it.
    switch (type) {
        case kPropInt32: return size == 4;
        case kPropBool: return size == 1;
        case kPropGuid: return size == 16;
        case kPropString: return true;
        default: return false;
    }
}

}  // namespace

PropertyListHost::PropertyListHost(Environment& env, const char* kind)
    : HostObjectBase(env, kind), facet_{{&kListOps}, this} {}

// A linear search. The pointer leads into properties_, so storing a new key may move the vector's
// elements and leave it dangling.
const PropertyValue* PropertyListHost::Find(const std::string& key) const {
    for (const auto& property : properties_)
        if (property.first == key) return &property.second;
    return nullptr;
}

VekResult PropertyListHost::Get(int32_t type, void* value, uint32_t size, const char* key) {
    if (!CheckAlive("GetProperty")) return kErrGeneric;
    FaultDecision fault = env_.faults().Next(HostOp::GetProperty);
    if (fault.fail) return fault.code;
    if (value == nullptr || key == nullptr) {
        env_.ledger().Misuse(id_, "GetProperty with a null value or key");
        return kErrGeneric;
    }
    const PropertyValue* found = Find(key);
    // A value of another type is answered like a missing key, and neither is recorded as misuse.
    if (found == nullptr || found->type != type) return kErrGeneric;
    // A string only has to fit, NUL included: "abc" needs a size of 4 or more. The other types
    // must match exactly, so an int32 asked for with size 8 fails.
    if (type == kPropString ? found->bytes.size() > size : found->bytes.size() != size) return kErrGeneric;
    std::memcpy(value, found->bytes.data(), found->bytes.size());
    return kVekOk;
}

VekResult PropertyListHost::Set(int32_t type, const void* value, uint32_t size, const char* key) {
    if (!CheckAlive("SetProperty")) return kErrGeneric;
    FaultDecision fault = env_.faults().Next(HostOp::SetProperty);
    if (fault.fail) return fault.code;
    if (value == nullptr || key == nullptr || !SizeFits(type, size)) {
        env_.ledger().Misuse(id_, std::string("SetProperty with a bad type, size or null cell for ") +
                                      (key != nullptr ? key : "(null key)"));
        return kErrGeneric;
    }
    PropertyValue property;
    property.type = type;
    const auto* bytes = static_cast<const uint8_t*>(value);
    // The size argument is not used for strings; "abc" is stored as 4 bytes whatever size was
    // given.
    size_t length = (type == kPropString) ? std::strlen(static_cast<const char*>(value)) + 1 : size;
    property.bytes.assign(bytes, bytes + length);
    Store(key, std::move(property));
    return kVekOk;
}

// Replacing a value in place keeps the key's position in the list and its single entry; only a new
// key goes to the end.
void PropertyListHost::Store(const std::string& key, PropertyValue property) {
    for (auto& existing : properties_) {
        if (existing.first == key) {
            existing.second = std::move(property);
            return;
        }
    }
    properties_.emplace_back(key, std::move(property));
}

std::optional<int32_t> PropertyListHost::Int(const std::string& key) const {
    const PropertyValue* found = Find(key);
    if (found == nullptr || found->type != kPropInt32) return std::nullopt;
    int32_t value;
    // Copied bytewise because the vector holds plain bytes, not an int32_t object. Both Set and
    // SetInt store exactly 4 bytes for this type.
    std::memcpy(&value, found->bytes.data(), 4);
    return value;
}

std::optional<std::string> PropertyListHost::String(const std::string& key) const {
    const PropertyValue* found = Find(key);
    if (found == nullptr || found->type != kPropString) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(found->bytes.data()));
}

std::optional<bool> PropertyListHost::Bool(const std::string& key) const {
    const PropertyValue* found = Find(key);
    if (found == nullptr || found->type != kPropBool) return std::nullopt;
    return found->bytes[0] != 0;
}

// Goes straight to Store, so unlike Set it is not subject to injected faults or the liveness
// check.
void PropertyListHost::SetInt(const std::string& key, int32_t value) {
    PropertyValue property;
    property.type = kPropInt32;
    property.bytes.resize(4);
    std::memcpy(property.bytes.data(), &value, 4);
    Store(key, std::move(property));
}

PropertyListFactoryHost::PropertyListFactoryHost(Environment& env)
    : HostObjectBase(env, "HostPropertyListFactory"), facet_{{&kFactoryOps}, this} {}

VekResult PropertyListFactoryHost::CreateList(HostPropertyList** out) {
    if (!CheckAlive("CreateList")) return kErrGeneric;
    if (out == nullptr) {
        env_.ledger().Misuse(id_, "CreateList with a null cell");
        return kErrGeneric;
    }
    // Decided before the list is made, so a failed call creates nothing and leaves *out untouched.
    FaultDecision fault = env_.faults().Next(HostOp::CreateList);
    if (fault.fail) return fault.code;
    *out = env_.Make<PropertyListHost>().get();
    return kVekOk;
}

}  // namespace refhost
