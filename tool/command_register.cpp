// `bmpcodec register`: asks the module to register itself with a registry
// of the reference host and prints the entries it wrote, as a table.
#include "refhost/instance.h"
#include "refhost/registry_host.h"
#include "tool/command_line.h"
#include "tool/commands.h"
#include "tool/module_loading.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tool {
namespace {

// The type decides how the raw bytes are read, and they must be long enough for it: a string needs
// a zero byte to end it, a bool one byte, an int32 four, a guid the size of VekGuid. The last two
// are copied out with memcpy, which avoids reading the buffer through a pointer of another type.
std::string ValueText(const refhost::PropertyValue& value) {
    switch (value.type) {
        case kPropString: return "\"" + std::string(reinterpret_cast<const char*>(value.bytes.data())) + "\"";
        case kPropBool: return value.bytes[0] != 0 ? "true" : "false";
        case kPropInt32: {
            int32_t v = 0;
            std::memcpy(&v, value.bytes.data(), 4);
            return std::to_string(v);
        }
        case kPropGuid: {
            VekGuid guid;
            std::memcpy(&guid, value.bytes.data(), sizeof guid);
            return GuidText(guid) + " (" + InterfaceName(guid) + ")";
        }
        default: return "(type " + std::to_string(value.type) + ")";
    }
}

const char* TypeName(int32_t type) {
    switch (type) {
        case kPropString: return "string";
        case kPropBool: return "bool";
        case kPropInt32: return "int32";
        case kPropGuid: return "guid";
        default: return "?";
    }
}

const char kRegisterUsage[] =
    "usage: bmpcodec register\n"
    "\n"
    "Asks the module to register itself with a registry of the reference host\n"
    "and prints the entries it wrote.\n";

}  // namespace

// A failed registration still prints the entries the registry received, and only then reports the
// result and returns 1.
int RunRegister(const GlobalOptions& options, const Args& args) {
    const int stop = CheckNoArguments("register", kRegisterUsage, args);
    if (stop >= 0) return stop;
    std::unique_ptr<refhost::ModuleLibrary> module = LoadModuleOrComplain(options);
    if (!module) return 1;
    refhost::Environment env(*module);
    VekResult result = kErrGeneric;
    auto& registry = env.Make<refhost::RegistryHost>();
    {
        // The block ends the instance before the entries are printed; the registry was made
        // outside it and stays.
        refhost::Instance instance(env);
        auto registrar = instance.Get<IVekRegister>(kIidVekRegister, &result);
        // Without the interface, `result` keeps what Get left in it; otherwise Register's own
        // result takes its place, so the one check at the end covers both.
        if (registrar) result = registrar->ops->Register(registrar.get(), registry.get(), 1);
    }
    for (const refhost::RegistryEntry& entry : registry.entries()) {
        std::printf("%s under class %s\n", InterfaceName(entry.iid), GuidText(entry.classId).c_str());
        for (const auto& property : entry.list->properties())
            std::printf("    %-20s %-7s %s\n", property.first.c_str(), TypeName(property.second.type),
                        ValueText(property.second).c_str());
    }
    // Let go of only after the loop above, which walks the entries it holds.
    registry.Release();
    if (result != kVekOk) {
        std::fprintf(stderr, "bmpcodec: registration failed with result 0x%08X\n", static_cast<unsigned>(result));
        return 1;
    }
    return 0;
}

}  // namespace tool
