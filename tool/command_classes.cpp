// `bmpcodec classes`: loads the module as a host does and prints what it
// offers: its class, the instance size and callbacks, and its interfaces.
#include "host/host_ref.hpp"
#include "refhost/environment.h"
#include "refhost/instance.h"
#include "tool/command_line.h"
#include "tool/commands.h"
#include "tool/module_loading.h"

#include <cstdio>
#include <string>

namespace tool {
namespace {
// The text that CheckNoArguments prints for --help; the command takes no other option and no
// argument.
const char kClassesUsage[] =
    "usage: bmpcodec classes\n"
    "\n"
    "Loads the module as a host does and lists its class, the instance size,\n"
    "its interfaces, and whether each one can be made and released.\n";
}  // namespace

// Goes through what the module offers in a fixed order: class form, class list, one object per
// interface, then the unload check. The status turns to 1 when an interface cannot be made or the
// host objects do not balance. A failed GetClassForm merely drops its line, and the unload answer
// is printed without changing the status.
int RunClasses(const GlobalOptions& options, const Args& args) {
    const int stop = CheckNoArguments("classes", kClassesUsage, args);
    if (stop >= 0) return stop;
    std::unique_ptr<refhost::ModuleLibrary> module = LoadModuleOrComplain(options);
    if (!module) return 1;
    int status = 0;
    {
        refhost::Environment env(*module);
        std::printf("module     %s\n", module->path().c_str());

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
        // The list carries no count: an entry whose class id is all zero ends it, so each entry is
        // compared before it is printed.
        for (const ClassInfoEntry* entry = list; !VekGuidEqual(&entry->classId, &zero); ++entry) {
            std::printf("%-10s %s %s version 0x%08X %s\n", entry->kind == kClassEntryKind ? "class" : "interface",
                        GuidText(entry->interfaceId).c_str(), InterfaceName(entry->interfaceId), entry->version,
                        GuidText(entry->classId).c_str());
        }
        // The list was made with this environment's allocator and goes back to the same one,
        // before env.Report() is read.
        env.allocator().Free(list);

        // Every interface can be made for a real instance and released again.
        {
            // The instance has a block of its own so that it is gone before the module is asked
            // whether it can unload and before the balance is read.
            refhost::Instance instance(env);
            for (const VekGuid* iid : {&kIidVekAgent, &kIidVekWriter, &kIidVekReceptorPixels, &kIidVekReader,
                                       &kIidVekRegister}) {
                // Starts as a failure, so a Get that sets no result counts as failed.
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
