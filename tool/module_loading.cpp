/*
 * Picks the path of the codec module, loads it for a command and turns ids into printable text. A
 * path given by the user is taken as it stands; otherwise the search looks beside the program and
 * then in the installation's library folder. A failed load is reported here, so a caller that gets
 * null has nothing more to print.
 */
#include "tool/module_loading.h"

#include "tool/platform.h"

#include <cstdio>

namespace tool {

std::string InstalledModulePath() {
    // Beside the program, as in the build tree (and on Windows, installed);
    // else where an installation puts it, lib/bmpcodec/ beside bin/.
    const std::string beside = refhost::ModuleLibrary::DefaultPath();
    if (platform::KindOf(beside) == platform::FileKind::kRegular) return beside;
    const std::string folder = refhost::ModuleLibrary::ProgramFolder();
    const char separator = platform::PathSeparator();
    const std::string installed = folder + separator + ".." + separator + "lib" + separator + "bmpcodec" + separator +
                                  refhost::ModuleLibrary::FileName();
    // When neither place holds a regular file, the path beside the program is returned all the
    // same, and the message about the failed load names it.
    return platform::KindOf(installed) == platform::FileKind::kRegular ? installed : beside;
}

std::unique_ptr<refhost::ModuleLibrary> LoadModuleOrComplain(const GlobalOptions& options) {
    std::string path = options.modulePath.empty() ? InstalledModulePath() : options.modulePath;
    std::string error;
    auto module = refhost::ModuleLibrary::Load(path, &error);
    if (!module) std::fprintf(stderr, "bmpcodec: cannot load the module %s: %s\n", path.c_str(), error.c_str());
    return module;
}

std::string GuidText(const VekGuid& g) {
    // The text takes 38 characters (32 digits, 4 hyphens, 2 braces) and a terminating null, so 40
    // bytes are enough.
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
        {&kIidClassEntry, "(class entry)"}, {&kIidVekAgent, "IVekAgent"},
        {&kIidVekWriter, "IVekWriter"},     {&kIidVekReceptorPixels, "IVekReceptorPixels"},
        {&kIidVekReader, "IVekReader"},     {&kIidVekRegister, "IVekRegister"},
    };
    for (const Named& named : kNames)
        if (VekGuidEqual(named.iid, &iid)) return named.name;
    return "(unknown)";
}

}  // namespace tool
