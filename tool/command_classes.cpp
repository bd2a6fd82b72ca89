// `bmpcodec classes`: loads the module as a host does and prints what it
// offers: its class, the instance size and callbacks, and its interfaces.
#include "host/host_ref.hpp"
#include "refhost/environment.h"
#include "refhost/instance.h"
#include "tool/commands.h"

#include <cstdio>
#include <string>

namespace tool {
namespace {

std::string GuidText(const VekGuid& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2, g.data3,
                  g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

const char* InterfaceName(const VekGuid& iid) {
    struct Named {
        const VekGuid* iid;
        const char* name;
    };
    static const Named kNames[] = {
        {&kIidClassEntry, "(class entry)"},          {&kIidVekAgent, "IVekAgent"},
        {&kIidVekWriter, "IVekWriter"},              {&kIidVekReceptorPixels, "IVekReceptorPixels"},
        {&kIidVekReader, "IVekReader"},              {&kIidVekRegister, "IVekRegister"},
    };
    for (const Named& named : kNames)
        if (VekGuidEqual(named.iid, &iid)) return named.name;
    return "(unknown)";
}

}  // namespace

int RunClasses(const GlobalOptions& options, const Args& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: bmpcodec classes\n");
        return 2;
    }
    std::string path = options.modulePath.empty() ? refhost::ModuleLibrary::DefaultPath() : options.modulePath;
    std::string error;
    auto module = refhost::ModuleLibrary::Load(path, &error);
    if (!module) {
        std::fprintf(stderr, "bmpcodec: cannot load the module %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    int status = 0;
    {
        refhost::Environment env(*module);
        std::printf("module     %s\n", path.c_str());

        uint32_t size = 0;
        VekInitInstanceFn init = nullptr;
        VekDestroyInstanceFn destroy = nullptr;
        if (module->GetClassForm(&kCodecClassId, &size, &init, &destroy) == kVekOk)
            std::printf("class      %s, instance size %u bytes\n", GuidText(kCodecClassId).c_str(), size);

        ClassInfoEntry* list = nullptr;
        if (module->GetClassInfo(env.allocator().get(), &list) != kVekOk || list == nullptr) {
            std::fprintf(stderr, "bmpcodec: the module did not list its classes\n");
            return 1;
        }
        const VekGuid zero{};
        for (const ClassInfoEntry* entry = list; !VekGuidEqual(&entry->classId, &zero); ++entry) {
            std::printf("%-10s %s %s version 0x%08X %s\n", entry->kind == kClassEntryKind ? "class" : "interface",
                        GuidText(entry->interfaceId).c_str(), InterfaceName(entry->interfaceId), entry->version,
                        GuidText(entry->classId).c_str());
        }
        env.allocator().Free(list);

        // Every interface can be made for a real instance and released again.
        {
            refhost::Instance instance(env);
            for (const VekGuid* iid : {&kIidVekAgent, &kIidVekWriter, &kIidVekReceptorPixels, &kIidVekReader,
                                       &kIidVekRegister}) {
                VekResult result = kErrGeneric;
                auto object = instance.Get<VekUnknown>(*iid, &result);
                std::printf("instance   %-20s %s\n", InterfaceName(*iid), result == kVekOk ? "made and released" : "FAILED");
                if (result != kVekOk) status = 1;
            }
        }
        std::printf("unload     %s\n", module->CanUnloadNow() == kVekOk ? "the module can be unloaded" : "STILL IN USE");
        if (!env.Report().empty()) {
            std::fprintf(stderr, "bmpcodec: host objects out of balance:\n%s", env.Report().c_str());
            status = 1;
        }
    }
    return status;
}

}  // namespace tool
