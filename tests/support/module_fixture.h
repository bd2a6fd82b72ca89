// What every test that goes through the module shares: the module loaded
// once from beside the test program, and a host session whose ledger must
// be balanced when the test ends.
#pragma once

#include "refhost/environment.h"
#include "refhost/instance.h"

#include <doctest/doctest.h>

namespace testing {

const refhost::ModuleLibrary& TheModule();

// Fails the running test unless every reference, stream and block the
// session handed out came back exactly once.
void CheckBalanced(const refhost::Environment& env);

struct HostSession {
    refhost::Environment env{TheModule()};
};

}  // namespace testing
