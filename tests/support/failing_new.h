// Lets a test make the next nothrow array allocation of this program fail.
// The test program replaces the array forms of operator new and delete to do
// it, so this works for code linked into the program (the module's core
// library), not for the module loaded as a shared library.
#pragma once

namespace testing {

// The next `new (std::nothrow) T[n]` answers null.
void FailNextArrayNew();
// Whether that failure is still pending.
bool ArrayNewFailurePending();

}  // namespace testing
