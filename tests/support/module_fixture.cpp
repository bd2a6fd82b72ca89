/*
 * Loads the module on first use, keeps it for the whole program, and turns a session's ledger
 * report into a test check.
 */
#include "tests/support/module_fixture.h"

#include <cstdio>
#include <cstdlib>

namespace testing {

const refhost::ModuleLibrary& TheModule() {
    static std::unique_ptr<refhost::ModuleLibrary> module = [] {
        std::string error;
        auto loaded = refhost::ModuleLibrary::Load(refhost::ModuleLibrary::DefaultPath(), &error);
        if (!loaded) {
            // Without the module no test here can run, so the program stops with status 2.
            std::fprintf(stderr, "cannot load %s: %s\n", refhost::ModuleLibrary::DefaultPath().c_str(), error.c_str());
            std::exit(2);
        }
        return loaded;
    }();
    return *module;
}

void CheckBalanced(const refhost::Environment& env) {
    std::string report = env.Report();
    // An empty report means balanced; otherwise its text becomes the failure message.
    CHECK_MESSAGE(report.empty(), "host objects out of balance:\n" << report);
}

}  // namespace testing
