/*
 * Turns a failed module load or an unbalanced ledger into an abort, with the reason on stderr
 * first, so that callers need no error path of their own.
 */
#include "fuzz/fuzz_checks.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.c_str());
    std::abort();
}

std::unique_ptr<refhost::ModuleLibrary> LoadBeside(const std::string& fileName) {
    std::string error;
    const std::string path = refhost::ModuleLibrary::ProgramFolder() + refhost::platform::PathSeparator() + fileName;
    auto module = refhost::ModuleLibrary::Load(path, &error);
    if (!module) Fail("cannot load the module", path + ": " + error);
    return module;
}

void RequireBalanced(const refhost::Environment& env, const char* after) {
    const std::string report = env.Report();
    // An empty report is what counts as balanced; any other text becomes the failure's detail.
    if (!report.empty()) Fail((std::string("host objects out of balance after ") + after).c_str(), report);
}

}  // namespace fuzz
