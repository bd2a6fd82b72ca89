// What every fuzz target does around its runs: load a module built beside
// it, stop the run loudly on the first fault, and want a balanced ledger.
#pragma once

#include "refhost/environment.h"

#include <memory>
#include <string>

namespace fuzz {

// Prints what went wrong and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what, const std::string& detail = {});

// The module file beside the running program (a fuzz run has no other way
// to be told), or an abort when it cannot be loaded.
std::unique_ptr<refhost::ModuleLibrary> LoadBeside(const std::string& fileName);

// Aborts unless every host object, stream and block of `env` is back and
// nothing misused them.
void RequireBalanced(const refhost::Environment& env, const char* after);

}  // namespace fuzz
