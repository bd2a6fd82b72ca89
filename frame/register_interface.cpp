// IVekRegister: writes the codec's three registry entries (agent, writer,
// reader) with their descriptive properties. The strings and keys are what
// hosts match on, so they are written exactly as they stand here.
#include "frame/abi_guard.h"
#include "frame/class_table.h"
#include "frame/interface_object.h"

namespace bmp {
namespace {

struct Step {
    const VekGuid* newEntryFor;  // set: create an entry for this interface
    int32_t type;
    const void* value;
    uint32_t size;
    const char* key;
};

const uint8_t kTrue = 1;
const uint8_t kFalse = 0;

const Step kSteps[] = {
    {&kIidVekAgent, 0, nullptr, 0, nullptr},
    {nullptr, kPropString, "Brindlemoor", 0, "Name"},
    {nullptr, kPropString, "*.nuu", 0, "FileExts"},
    {nullptr, kPropString, "YACH", 0, "FileTypes"},
    {nullptr, kPropString, "????", 0, "FileCreator"},
    {nullptr, kPropString, " UCK", 0, "MacScrapTypes"},
    {nullptr, kPropString, kVekCfFormat_TranslateBMP, 0, "Format"},
    {&kIidVekWriter, 0, nullptr, 0, nullptr},
    {nullptr, kPropGuid, &kIidVekReceptorPixels, 16, "ProvidedReceptors"},
    {nullptr, kPropBool, &kTrue, 1, "HasUI"},
    {&kIidVekReader, 0, nullptr, 0, nullptr},
    {nullptr, kPropGuid, &kIidVekReceptorPixels, 16, "UnderstoodReceptors"},
    {nullptr, kPropBool, &kFalse, 1, "HasUI"},
    {nullptr, kPropBool, &kTrue, 1, "Hidden"},
};

// The first failing step's code is returned and nothing is undone; entries
// belong to the registry and are never released here.
VekResult VEK_CALL Register(IVekRegister*, HostRegistry* registry, uint32_t context) {
    return Guarded([&] {
        if (registry == nullptr) return kErrGeneric;
        HostPropertyList* entry = nullptr;
        for (const Step& step : kSteps) {
            VekResult result;
            if (step.newEntryFor != nullptr) {
                entry = nullptr;
                result = registry->ops->CreateEntry(registry, context, &kCodecClassId, step.newEntryFor, &entry);
                if (result == kVekOk && entry == nullptr) result = kErrGeneric;
            } else {
                result = entry->ops->SetProperty(entry, step.type, step.value, step.size, step.key);
            }
            if (result != kVekOk) return result;
        }
        return kVekOk;
    });
}

const IVekRegisterOps kRegisterOps = {BMP_UNKNOWN_SLOTS_OF(IVekRegister), &Register};

}  // namespace

VekResult CreateRegisterInterface(HostObject* owner, void** out) {
    return NewInterfaceObject(owner, &kRegisterOps, out);
}

}  // namespace bmp
