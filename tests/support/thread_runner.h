// Runs tasks on threads of their own: std::thread on Linux, CreateThread on
// Windows (whose default 32-bit runtime has no std::thread). A task must not
// throw and must not use doctest assertions; it leaves its results for the
// calling thread to check.
#pragma once

#include <functional>
#include <vector>

namespace testing {

// Starts every task on its own thread at once and waits for all of them.
void RunOnThreads(const std::vector<std::function<void()>>& tasks);

// Lets another thread run; for tasks that wait on one another.
void YieldThread();

// A thread of its own starts with the module's per-thread state fresh, as a
// just-loaded module has it.
inline void RunOnFreshThread(const std::function<void()>& task) { RunOnThreads({task}); }

}  // namespace testing
